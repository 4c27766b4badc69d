// The contract between the page (page/page.js) and the program: every piece of JavaScript the program calls is
// here, linked in with --js-library; the C++ side calls these functions by name and reads nothing of the page
// itself.
//
// What the page gives the program, on Module before the code runs:
//   Module.canvas             the canvas the show draws on (WebGL 1)
//   Module.audioContext       the Web Audio context the page makes on the visitor's choice (the gesture a browser
//                             asks for before sound), at the rate _vimbra_track_rate() names; null when there is
//                             none. The program reads its clock and state, never makes one.
//   Module.audioPlayer        the page's player in that context, there before _vimbra_start (an AudioWorkletNode
//                             of page/player.js, connected to its destination), fed the tracks' samples straight
//                             from the page's Worker (page/synth-worker.js); the program tells it through its port
//                             what to play when:
//                               {play: id, stream, at, from, frames, rate}  stream 0 (jingle) or 1 (soundtrack)
//                                   from its frame `from`, starting at the context's frame `at`; `frames` is the
//                                   stream's length, at `rate` (the tracks' 44100 Hz)
//                               {stop: id, at}  that playing ends at the context's frame `at`
//                             and hears back {fellBehind: stream} when a playing reached samples not yet made
// and through the program's exports:
//   _vimbra_tracks(jingleFrames, soundtrackFrames)
//                             both tracks' lengths, once the Worker knows them: the show's loading finds them
//   _vimbra_track_rate()      the tracks' sample rate, for the audio context
//   _vimbra_start(fullscreen) the visitor's choice, 1 for full screen, once the context is made: answered with
//                             showStarted or showFailed before it returns (nothing while a show runs)
//   _vimbra_stop()            ends a running show, as Escape does: answered with showEnded at its next frame
//   _vimbra_click(x, y)       a tap or click on the canvas, in its pixels, from within the gesture: 1 when it
//                             opened the event page
//   _vimbra_synth_create, _vimbra_synth_error, _vimbra_synth_frames, _vimbra_synth_render, _vimbra_synth_destroy,
//   _malloc, _free            the synthesiser's C face (src/synth/Synth.h), for the page's Worker, which runs this
//                             same wasm without a canvas or a context and calls nothing else of it
// Taps, clicks and keys anywhere on the document resume a waiting audio context while a show runs (the program
// listens for them itself, see vimbra_resume_on_gesture).
//
// What the program tells the page, through hooks the page sets on Module (each optional):
//   Module.showStarted()      the show runs: its frames are the browser's animation frames from now on
//   Module.showPaused(on)     true while the show waits for its audio (a call, an app switch), false once it plays
//                             again; the page says how to go on
//   Module.showEnded()        the show is over (the last scene, Escape, _vimbra_stop); its sound has stopped
//   Module.showFailed(line)   the show cannot start or go on, in one line without a full stop; its sound has stopped
// One show's answers end with exactly one of showEnded and showFailed; a showPaused(true) is always taken back
// with showPaused(false) before it.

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
        // Beside the page's own listener (the player's readiness): the port is started already.
        player.port.addEventListener('message', (event) => {
          if (event.data && event.data.fellBehind !== undefined)
            this.fellBehind = true;
        });
      }
      return player.port;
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
  vimbra_audio_resume: function() {
    const context = Module['audioContext'];
    if (context && context.state !== 'running' && context.state !== 'closed')
      context.resume().catch(() => {});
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
    vimbraAudio.port().postMessage({play: id, stream: stream, at: at, from: from,
                                    frames: frames, rate: rate});
    HEAPF64[startedAt >> 3] = at / context.sampleRate - from / rate;
    return id;
  },

  vimbra_audio_stop__deps: ['$vimbraAudio'],
  vimbra_audio_stop: function(handle) {
    if (Module['audioPlayer'])
      vimbraAudio.port().postMessage({stop: handle, at: vimbraAudio.changeFrame()});
  },
});
