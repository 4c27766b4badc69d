// The page's side of the program: every piece of JavaScript the program calls (the list is VIMBRA_WEB_IMPORTS in
// Contract.hpp beside this file), linked in with --js-library; the C++ side calls these by name and reads nothing
// of the page itself.
//
// What the page gives the program, on the object it makes the program with (page/page.js), which the program's
// code calls Module:
//   Module.canvas        the canvas the show draws on (WebGL 1)
//   Module.audioContext  the Web Audio context, made by the page at the rate _vimbra_track_rate() names, running
//                        once the visitor chose (the gesture a browser asks for before sound); null when there is
//                        none. The program reads its clock and state, and the page's music may hold it (below).
//   Module.audioPlayer   the page's player in that context (an AudioWorkletNode of page/player.js), there before
//                        _vimbra_start and fed the tracks' samples straight from the page's Worker; the program
//                        tells it through its port what to play when, in the messages of page/protocol.js
//                        (toPlayer.play, toPlayer.stop), and hears back fromPlayer.fellBehind
//   Module.protocol      page/protocol.js itself, for those messages and the music's numbers
//   Module.music         what is made: {lengths, heard, holds, speed} (the tracks' frames, the jingle's frames
//                        heard, what the player holds of each, the Worker's frames a second), kept by the page
// and the exports of Contract.hpp (VIMBRA_WEB_EXPORTS):
//   _vimbra_tracks(jingleFrames, soundtrackFrames)  both tracks' lengths, once the Worker knows them
//   _vimbra_track_rate(), _vimbra_jingle_heard_frames()   the tracks' rate; the jingle's frames before the hand-over
//   _vimbra_start(fullscreen)  the visitor's choice, 1 for full screen, with the context made: answered with
//                   showStarted or showFailed before it returns (nothing while a show runs)
//   _vimbra_stop()  ends a running show, as Escape does: answered with showEnded at its next frame
//   _vimbra_click(x, y)   a tap or click on the canvas, in its pixels, from within the gesture: 1 when it opened the
//                   event page
//   the synthesiser's C face and _malloc, _free, for the page's Worker, which runs this same wasm
// Taps, clicks and keys anywhere on the document resume a waiting audio context while a show runs (the program
// listens for them itself, see vimbra_resume_on_gesture).
//
// What the program tells the page, through hooks the page sets (each optional):
//   Module.showStarted()       the show runs: its frames are the browser's animation frames from now on
//   Module.showPaused(on)      true while the show waits for its audio (a call, an app switch), false once it
//                              plays again
//   Module.showCatchingUp(on)  true while the show waits for its music to be made, false once it plays again
//   Module.showEnded()         the show is over (the last scene, Escape, _vimbra_stop); its sound has stopped
//   Module.showFailed(line)    the show cannot start or go on, in one line without a full stop; its sound has
//                              stopped
// One show's answers end with exactly one of showEnded and showFailed; a showPaused(true) or showCatchingUp(true)
// is always taken back before it.

mergeInto(LibraryManager.library, {
  // What the program keeps of the page between calls.
  $vimbraPage: {
    resume: null,                       // the gesture listener while a show runs
    wake: {lock: null, wanted: false},  // the screen wake lock
  },

  // The show's answers to the page.
  vimbra_page_started: function() {
    if (Module['showStarted'])
      Module['showStarted']();
  },
  vimbra_page_paused: function(on) {
    if (Module['showPaused'])
      Module['showPaused'](on !== 0);
  },
  vimbra_page_catching_up: function(on) {
    if (Module['showCatchingUp'])
      Module['showCatchingUp'](on !== 0);
  },
  vimbra_page_ended: function() {
    if (Module['showEnded'])
      Module['showEnded']();
  },
  vimbra_page_failed: function(line) {
    if (Module['showFailed'])
      Module['showFailed'](UTF8ToString(line));
  },

  // noopener keeps the event page from reaching back into ours.
  vimbra_open_page: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  // While on, every tap, click or key asks the audio context to run again: where the browser wants a gesture for
  // that, one of them is it.
  vimbra_resume_on_gesture__deps: ['$vimbraPage', 'vimbra_audio_resume'],
  vimbra_resume_on_gesture: function(on) {
    const events = ['pointerdown', 'touchend', 'keydown', 'click'];
    if (vimbraPage.resume) {
      for (const name of events)
        document.removeEventListener(name, vimbraPage.resume, true);
      vimbraPage.resume = null;
    }
    if (!on)
      return;
    vimbraPage.resume = () => _vimbra_audio_resume();
    for (const name of events)
      document.addEventListener(name, vimbraPage.resume, true);
  },

  // The screen stays on while the show plays, where the browser offers it; the browser drops the lock itself
  // when the page is hidden, so a return asks again.
  vimbra_keep_awake__deps: ['$vimbraPage'],
  vimbra_keep_awake: function(on) {
    const wake = vimbraPage.wake;
    wake.wanted = on !== 0;
    if (!wake.wanted) {
      if (wake.lock)
        wake.lock.release().catch(() => {});
      wake.lock = null;
      return;
    }
    if (wake.lock || !navigator.wakeLock || document.hidden)
      return;
    navigator.wakeLock.request('screen').then((lock) => {
      if (!wake.wanted) {
        lock.release().catch(() => {});
        return;
      }
      wake.lock = lock;
      lock.addEventListener('release', () => {
        if (wake.lock === lock)
          wake.lock = null;
      });
    }, () => {});
  },

  // The audio: the page's context and player, and the playings the program asked of it. A handle of 0 is none.
  $vimbraAudio: {
    next: 1,
    pending: undefined,
    player: null,      // the player whose port is heard
    fellBehind: false,
    playings: {},      // by handle: what the player was asked to play, to know where the music stands
    catchingUp: false, // the context held for the music to be made
    resuming: false,   // let go, until it runs again
    // When sounds start and stop: a little ahead of the context's clock, since its thread renders ahead of it and a
    // change it gets for a past moment lands on whatever block it is at; and one moment for all the changes of one
    // frame, so the jingle's stop and the soundtrack's start meet on the same sample. A whole frame of the
    // context's, so a track starts on a sample.
    changeFrame: function() {
      if (this.pending === undefined) {
        const context = Module['audioContext'];
        this.pending = Math.ceil((context.currentTime + 0.05) * context.sampleRate);
        queueMicrotask(() => { this.pending = undefined; });
      }
      return this.pending;
    },
    // The player of this show, heard from; a new show's is a new one.
    port: function() {
      const player = Module['audioPlayer'];
      if (player !== this.player) {
        this.player = player;
        this.fellBehind = false;
        this.playings = {};
        this.catchingUp = false;
        this.resuming = false;
        // Beside the page's own listener (what the player holds): the port is started already.
        player.port.addEventListener('message', (event) => {
          if (event.data && event.data.kind === 'fellBehind')
            this.fellBehind = true;
        });
      }
      return player.port;
    },
    // Where the music stands now, in the order it is heard (protocol.js): the soundtrack's frame past the jingle's
    // heard part once it plays, else the jingle's.
    heardAt: function(context, music) {
      const now = context.currentTime * context.sampleRate;
      let jingle = 0;
      let soundtrack = -1;
      for (const id in this.playings) {
        const playing = this.playings[id];
        const at = playing.from + Math.max(now - playing.at, 0) * playing.rate / context.sampleRate;
        if (playing.stream === Module['protocol'].SOUNDTRACK)
          soundtrack = Math.max(soundtrack, at);
        else
          jingle = Math.max(jingle, at);
      }
      return soundtrack >= 0 ? music.heard + soundtrack : jingle;
    },
  },

  // 0 running, 1 suspended or interrupted (a call, an app switch, a hidden tab), 2 closed or none.
  vimbra_audio_state: function() {
    const context = Module['audioContext'];
    if (!context || context.state === 'closed' || !Module['audioPlayer'])
      return 2;
    return context.state === 'running' ? 0 : 1;
  },

  // Asks without a gesture: enough where the visitor has already let the page play (a return to the tab).
  vimbra_audio_resume__deps: ['$vimbraAudio'],
  vimbra_audio_resume: function() {
    const context = Module['audioContext'];
    if (context && !vimbraAudio.catchingUp && context.state !== 'running' && context.state !== 'closed')
      context.resume().catch(() => {});
  },

  // 1 while the music must be made further before the show goes on. What the player holds coming within half the
  // margin of what plays holds the context; it runs again once the rest can be made in time at the Worker's speed
  // (protocol.js's canPlayFrom, the rule the page starts the show by).
  vimbra_music_catching_up__deps: ['$vimbraAudio'],
  vimbra_music_catching_up: function() {
    const context = Module['audioContext'];
    const music = Module['music'];
    const protocol = Module['protocol'];
    if (!context || !music || !music.lengths || !Module['audioPlayer'] || context.state === 'closed')
      return 0;
    vimbraAudio.port();
    const at = vimbraAudio.heardAt(context, music);
    const made = protocol.heardMade(music.holds, music.lengths, music.heard);
    const total = protocol.heardLength(music.lengths, music.heard);
    if (vimbraAudio.catchingUp) {
      if (!protocol.canPlayFrom(at, made, total, music.speed))
        return 1;
      vimbraAudio.catchingUp = false;
      vimbraAudio.resuming = true;
      context.resume().catch(() => {});
    }
    if (vimbraAudio.resuming) {
      if (context.state !== 'running')
        return 1;
      vimbraAudio.resuming = false;
    }
    if (made >= total || made - at >= protocol.AHEAD_SECONDS * protocol.TRACK_RATE / 2)
      return 0;
    vimbraAudio.catchingUp = true;
    context.suspend().catch(() => {});
    return 1;
  },

  vimbra_audio_now: function() {
    return Module['audioContext'].currentTime;
  },

  vimbra_audio_fell_behind__deps: ['$vimbraAudio'],
  vimbra_audio_fell_behind: function() {
    return Module['audioPlayer'] && vimbraAudio.port() && vimbraAudio.fellBehind ? 1 : 0;
  },

  // Plays a stream of frames at rate from offset seconds into it; writes the context time of its first sample to
  // startedAt (a double).
  vimbra_audio_start__deps: ['$vimbraAudio'],
  vimbra_audio_start: function(stream, frames, rate, offset, startedAt) {
    const context = Module['audioContext'];
    const at = vimbraAudio.changeFrame();
    const from = Math.round(offset * rate);
    const id = vimbraAudio.next++;
    const port = vimbraAudio.port();
    vimbraAudio.playings[id] = {stream: stream, at: at, from: from, rate: rate};
    port.postMessage(Module['protocol'].toPlayer.play(id, stream, at, from, frames, rate));
    HEAPF64[startedAt >> 3] = at / context.sampleRate - from / rate;
    return id;
  },

  vimbra_audio_stop__deps: ['$vimbraAudio'],
  vimbra_audio_stop: function(handle) {
    if (Module['audioPlayer']) {
      const port = vimbraAudio.port();
      delete vimbraAudio.playings[handle];
      port.postMessage(Module['protocol'].toPlayer.stop(handle, vimbraAudio.changeFrame()));
    }
  },
});
