// The page around the show: loads the code with a progress bar and asks "Which?" as soon as it is in, while a
// Worker makes the two tracks from their SID tunes behind the prompt; makes the audio context and its player on
// the visitor's choice (the gesture a browser asks for before sound) and starts the show once the jingle's first
// second is made and in the player; says in one line why when it cannot play.
// What the page gives the program and hears back from it is listed at the head of src/web/contract.js.
(() => {
  'use strict';

  const page = {
    progress: document.getElementById('progress'),
    tracksProgress: document.getElementById('tracks-progress'),
    canvas: document.getElementById('screen'),
    message: document.getElementById('message'),
    notice: document.getElementById('notice'),
    again: document.getElementById('again'),
    windowButton: document.getElementById('window'),
  };

  // While the show waits for its audio (a call, an app switch), one line over the held picture; the show hears
  // the tap that lets the browser play again.
  const paused = document.createElement('p');
  paused.id = 'paused';
  paused.setAttribute('role', 'status');
  paused.textContent = 'Paused: tap to go on.';
  paused.hidden = true;
  paused.style.cssText = 'position: fixed; left: 0; right: 0; bottom: 1em; margin: 0; text-align: center;' +
    ' color: #fff; text-shadow: 0 0 4px #000; pointer-events: none;';
  document.body.appendChild(paused);

  // A touch screen gets its words and the End button; its keyboard, if any, still works.
  const touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  // Each track's tune and the data its mastering needs from the whole track.
  const TUNES = [['jingle.sid', 'jingle.mastering'], ['soundtrack.sid', 'soundtrack.mastering']];
  // Where fetch cannot reach the page's own files, the visitor learns how to serve them.
  const FILE_ADVICE = 'Opened as a file, the browser keeps the show from loading its parts: serve this folder' +
    ' (python3 -m http.server in it) or put it on any static web host, and open its address.';

  // What has arrived: the code once it runs, the tracks' lengths until they are handed to it, the Worker that
  // makes them and whether the jingle's first second is made.
  const loaded = {code: false, frames: null, tracksHanded: false, worker: null, music: false, player: null};
  // Whether the whole page is in full screen (on a touch screen), so that leaving it puts the show back in the
  // window.
  let pageFullscreen = false;

  function stopAudio() {
    const context = Module.audioContext;
    Module.audioContext = null;
    Module.audioPlayer = null;
    if (context && context.state !== 'closed')
      context.close().catch(() => {});
  }

  function leaveFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen().catch(() => {});
  }

  // The show is over, cannot go on or was never wanted: one line, and a way to start again when that can help.
  function conclude(line, canRetry) {
    stopAudio();
    leaveFullscreen();
    page.notice.hidden = true;
    page.message.textContent = line;
    page.again.hidden = !canRetry;
    paused.hidden = true;
  }

  function makeAudioContext() {
    const Context = window.AudioContext || window.webkitAudioContext;
    // The tracks' own rate, so they play sample for sample where the browser allows it.
    try {
      return new Context({sampleRate: Module._vimbra_track_rate()});
    } catch (error) {
      return new Context();
    }
  }

  function askFullscreen() {
    // A touch screen has its End button and lines on the page: the whole page goes full screen, the canvas
    // filling it.
    const target = touch ? document.documentElement : page.canvas;
    if (target.requestFullscreen) {
      pageFullscreen = touch;
      if (touch)
        document.body.dataset.fit = 'page';
      target.requestFullscreen().catch(() => go('refused'));
    } else {
      go('refused');
    }
  }

  // Where the browser gives no full screen or refuses it, the show fills the page and says so in one line.
  function fillPage() {
    pageFullscreen = false;
    document.body.dataset.fit = 'page';
    page.notice.textContent = 'This browser gives the show no full screen here: it fills the page instead.';
    page.notice.hidden = false;
    setTimeout(() => { page.notice.hidden = true; }, 6000);
  }

  // Both tracks' lengths to the program, once the Worker knows them and the program runs.
  function handTracks() {
    if (loaded.tracksHanded || !loaded.frames || !loaded.code)
      return;
    Module._vimbra_tracks(loaded.frames[0], loaded.frames[1]);
    loaded.tracksHanded = true;
  }

  // The Worker feeds the newest player, once both are there (a click may come before the tunes are in).
  function feedPlayer() {
    if (!loaded.worker || !loaded.player)
      return;
    loaded.worker.postMessage({player: loaded.player}, [loaded.player]);
    loaded.player = null;
  }

  // The player in the new context, fed by the Worker straight; it says when it holds the jingle's first second.
  function makePlayer(context) {
    context.audioWorklet.addModule('player.js').then(() => {
      if (Module.audioContext !== context)
        return;
      const player = new AudioWorkletNode(context, 'vimbra-player',
                                          {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
      player.connect(context.destination);
      player.port.onmessage = (event) => {
        if (event.data.ready && Module.audioPlayer === player)
          go('playerReady');
      };
      const channel = new MessageChannel();
      player.port.postMessage({samples: channel.port1}, [channel.port1]);
      loaded.player = channel.port2;
      feedPlayer();
      Module.audioPlayer = player;
    }, (error) => {
      if (Module.audioContext === context)
        go('failed', 'This browser cannot play the show: its audio player could not be loaded (' + error + ').');
    });
  }

  // The visitor's journey: its states (the names the style sees on the body's data-state) and the ways out of
  // each. A way does its work and names the state it leads to, or null to stay; a way a state does not list is
  // nothing there (a second click, an Escape after the end, the program's word after a crash).
  const exit = () => {
    conclude('Nothing plays: you chose Exit.', true);
    return 'exited';
  };
  // Starting again may help, from the prompt.
  const failed = (line) => {
    conclude(line, true);
    return 'failed';
  };
  // The page cannot go on at all (no feature it needs, a file it cannot have): no way back.
  const cannot = (line) => {
    conclude(line, false);
    return 'failed';
  };
  // After an error nobody caught the program's state is unknown: only a fresh page starts it again.
  const broke = (line) => {
    journey.fresh = true;
    return failed(line);
  };
  // An error nobody caught while the show runs would leave its picture still under the music.
  const crashed = (what) => {
    try {
      if (Module._vimbra_stop)
        Module._vimbra_stop();
    } catch (error) {
      // The program is past helping; the line below is what counts.
    }
    const cause = String(what || 'unknown').replace(/\s+/g, ' ').trim();
    return broke('The show stopped on an error: ' + cause);
  };
  const again = () => {
    if (journey.fresh) {
      location.reload();
      return null;
    }
    delete document.body.dataset.fit;
    return 'prompt';
  };
  const stay = (work) => (...args) => {
    work(...args);
    return null;
  };

  const WAYS = {
    loading: {
      codeIn: () => 'prompt',
      cannot, broke,
    },
    prompt: {
      // The audio context is made within the visitor's click, the gesture a browser asks for before sound; the
      // choice holds until the tracks are in.
      choose: (fullscreen) => {
        let context;
        try {
          context = makeAudioContext();
        } catch (error) {
          return failed('This browser cannot play the show: its audio could not be started.');
        }
        context.resume().catch(() => {});
        Module.audioContext = context;
        makePlayer(context);
        journey.fullscreen = fullscreen;
        journey.fullscreenAsked = false;
        return 'waiting';
      },
      exit, cannot, broke,
    },
    waiting: {
      playerReady: () => 'playing',
      refused: stay(fillPage),
      exit, failed, cannot, crashed, broke,
    },
    playing: {
      started: stay(() => page.canvas.focus()),
      paused: stay((on) => { paused.hidden = !on; }),
      ended: () => {
        conclude('The show has ended. Thanks for watching!', true);
        return 'ended';
      },
      failed: (line) => failed('The show cannot go on: ' + line + '.'),
      refused: stay(fillPage),
      stop: stay(() => Module._vimbra_stop()),
      // A tap or click on the invitation's address line opens the event page, within the click as browsers
      // require.
      tap: stay((event) => {
        const box = page.canvas.getBoundingClientRect();
        const x = (event.clientX - box.left) * page.canvas.width / box.width;
        const y = (event.clientY - box.top) * page.canvas.height / box.height;
        Module._vimbra_click(x, y);
      }),
      crashed, broke,
    },
    ended: {again, broke},
    exited: {again, broke},
    failed: {again, broke},
  };

  // Full screen is asked once per choice, within the visitor's click, once the page shows the state it leads to.
  function fullscreenOnce() {
    if (journey.fullscreen && !journey.fullscreenAsked) {
      journey.fullscreenAsked = true;
      askFullscreen();
    }
  }
  function offerAgain() {
    if (!page.again.hidden)
      page.again.focus();
  }

  // What entering a state does, after the body shows it.
  const ARRIVALS = {
    prompt: () => page.windowButton.focus(),
    waiting: fullscreenOnce,
    // The canvas is on the page now, for the program to draw in.
    playing: () => {
      fullscreenOnce();
      Module._vimbra_start(journey.fullscreen ? 1 : 0);
    },
    ended: offerAgain,
    exited: offerAgain,
    failed: offerAgain,
  };

  const journey = {state: document.body.dataset.state, fullscreen: false, fullscreenAsked: false, fresh: false};

  function go(way, ...args) {
    const take = WAYS[journey.state][way];
    if (!take)
      return;
    const next = take(...args);
    if (next === null || next === journey.state)
      return;
    journey.state = next;
    document.body.dataset.state = next;
    if (ARRIVALS[next])
      ARRIVALS[next]();
  }

  // What the program tells the page (web/contract.js).
  const Module = {
    canvas: page.canvas,
    audioContext: null,
    audioPlayer: null,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    showStarted: () => go('started'),
    showPaused: (on) => go('paused', on),
    showEnded: () => go('ended'),
    showFailed: (line) => go('failed', line),
    onRuntimeInitialized: () => {
      loaded.code = true;
      go('codeIn');
      handTracks();
    },
    onAbort: (what) => go('broke', 'The show stopped: ' + what),
  };

  // What the page needs before it offers the show at all.
  function missingFeature() {
    if (!window.WebAssembly)
      return 'This browser cannot run the show: it has no WebAssembly.';
    if (!(window.AudioContext || window.webkitAudioContext) || !window.AudioWorkletNode)
      return 'This browser cannot play the show: it has no Web Audio for the music.';
    if (!window.Worker)
      return 'This browser cannot play the show: it has no Workers to make the music in.';
    if (!window.WebGLRenderingContext)
      return 'This browser cannot draw the show: it has no WebGL.';
    return null;
  }

  // A first WebGL context can take a second to make on a software renderer: asked while the code downloads, so it is
  // ready by the click; a browser that has WebGL switched off says so here.
  function missingDrawing() {
    const probe = document.createElement('canvas');
    const context = probe.getContext('webgl');
    if (!context)
      return 'This browser cannot draw the show: WebGL is off or missing.';
    const lose = context.getExtension('WEBGL_lose_context');
    if (lose)
      lose.loseContext();
    return null;
  }

  // A file's bytes, its progress told as (received, total) with total 0 while unknown.
  async function download(name, progress) {
    const response = await fetch(name);
    if (!response.ok)
      throw new Error(name + ': the server answered ' + response.status);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body) {
      const whole = new Uint8Array(await response.arrayBuffer());
      progress(whole.length, whole.length);
      return whole;
    }
    const reader = response.body.getReader();
    const parts = [];
    let received = 0;
    progress(0, total);
    for (;;) {
      const {done, value} = await reader.read();
      if (done)
        break;
      parts.push(value);
      received += value.length;
      progress(received, total);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  function loadFailed(error) {
    if (location.protocol === 'file:')
      return go('cannot', FILE_ADVICE);
    go('broke', 'The show could not be loaded: ' + error.message + '.');
  }

  // The tracks made behind the prompt: the tunes downloaded (small), then the Worker runs the program's own wasm
  // to make them.
  async function makeTracks(wasm) {
    let tunes;
    try {
      tunes = await Promise.all(TUNES.map((names) => Promise.all(names.map((name) => download(name, () => {})))));
    } catch (error) {
      loadFailed(error);
      return;
    }
    const worker = new Worker('synth-worker.js');
    loaded.worker = worker;
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.frames) {
        loaded.frames = message.frames;
        handTracks();
      } else if (message.jingleMade !== undefined) {
        page.tracksProgress.value = message.jingleMade;
        if (message.jingleMade >= 1 && !loaded.music) {
          loaded.music = true;
          document.body.dataset.tracks = 'in';
        }
      } else if (message.failed) {
        go('broke', 'The show\'s music cannot be made: ' + message.failed + '.');
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      go('broke', 'The show\'s music cannot be made: ' + (event.message || 'its Worker failed') + '.');
    };
    worker.postMessage({wasm: wasm, tunes: tunes.map(([sid, mastering]) => ({sid: sid, mastering: mastering}))},
                       [wasm]);
    feedPlayer();
  }

  // The code first, with its progress shown (the page's head preloads the script beside it); then the tracks,
  // while the code starts and the prompt waits.
  async function load() {
    const missing = missingFeature();
    if (missing) {
      go('cannot', missing);
      return;
    }
    try {
      const code = download('vimbra-invitation.wasm', (got, total) => {
        if (total > 0)
          page.progress.value = Math.min(got / total, 1);
      });
      const drawing = missingDrawing();
      if (drawing) {
        go('cannot', drawing);
        return;
      }
      Module.wasmBinary = (await code).buffer;
      page.progress.value = 1;
      // The Worker gets its own copy: the page's stays the program's.
      makeTracks(Module.wasmBinary.slice(0));
    } catch (error) {
      loadFailed(error);
      return;
    }
    const script = document.createElement('script');
    script.src = 'vimbra-invitation.js';
    script.onerror = () => loadFailed(new Error('its code is missing'));
    document.body.appendChild(script);
  }

  document.body.dataset.input = touch ? 'touch' : 'keys';
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement || !pageFullscreen)
      return;
    pageFullscreen = false;
    delete document.body.dataset.fit;
  });
  document.getElementById('stop').addEventListener('click', () => go('stop'));

  window.addEventListener('error', (event) => go('crashed', event.message || event.error));
  window.addEventListener('unhandledrejection', (event) =>
    go('crashed', event.reason && event.reason.message ? event.reason.message : event.reason));

  document.getElementById('fullscreen').addEventListener('click', () => go('choose', true));
  page.windowButton.addEventListener('click', () => go('choose', false));
  document.getElementById('exit').addEventListener('click', () => go('exit'));
  page.again.addEventListener('click', () => go('again'));
  // Escape leaves the prompt and a choice still waiting; in the show, the program hears it.
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape')
      go('exit');
  });
  page.canvas.addEventListener('click', (event) => go('tap', event));

  // emscripten's code finds its settings and hooks under this one global name.
  window.Module = Module;
  load();
})();
