// The page around the show: loads the code and the media with a progress bar, asks "Which?", makes the audio
// context on the visitor's click (the gesture a browser asks for before sound) and starts the show; says in one
// line why when it cannot play.
(() => {
  'use strict';

  const page = {
    progress: document.getElementById('progress'),
    canvas: document.getElementById('screen'),
    message: document.getElementById('message'),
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

  function setState(state) {
    document.body.dataset.state = state;
  }

  function stopAudio() {
    const context = Module.audioContext;
    Module.audioContext = null;
    if (context && context.state !== 'closed')
      context.close().catch(() => {});
  }

  function leaveFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen().catch(() => {});
  }

  // The show is over or cannot go on: one line, and a way to start again when starting again can help.
  function end(state, line, canRetry) {
    stopAudio();
    leaveFullscreen();
    page.message.textContent = line;
    page.again.hidden = !canRetry;
    setState(state);
    if (canRetry)
      page.again.focus();
  }

  function offerPrompt() {
    setState('prompt');
    page.windowButton.focus();
  }

  // What the page needs before it offers the show at all.
  function missingFeature() {
    if (!window.WebAssembly)
      return 'This browser cannot run the show: it has no WebAssembly.';
    if (!(window.AudioContext || window.webkitAudioContext))
      return 'This browser cannot play the show: it has no Web Audio for the music.';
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

  function makeAudioContext() {
    const Context = window.AudioContext || window.webkitAudioContext;
    // The tracks' own rate, so they play sample for sample where the browser allows it.
    try {
      return new Context({sampleRate: 44100});
    } catch (error) {
      return new Context();
    }
  }

  function begin(fullscreen) {
    let context;
    try {
      context = makeAudioContext();
    } catch (error) {
      end('failed', 'This browser cannot play the show: its audio could not be started.', true);
      return;
    }
    context.resume().catch(() => {});
    Module.audioContext = context;
    setState('playing');
    if (fullscreen && page.canvas.requestFullscreen)
      page.canvas.requestFullscreen().catch(() => {});
    page.canvas.focus();
    if (Module._vimbra_start(fullscreen ? 1 : 0) !== 0 && document.body.dataset.state === 'playing')
      end('failed', 'The show could not start.', true);
  }

  const Module = {
    canvas: page.canvas,
    audioContext: null,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    showFailure: (line) => end('failed', 'The show cannot go on: ' + line + '.', true),
    showEnded: () => end('ended', 'The show has ended. Thanks for watching!', true),
    showPaused: (on) => { paused.hidden = !on; },
    onRuntimeInitialized: offerPrompt,
    onAbort: (what) => end('failed', 'The show stopped: ' + what, false),
  };

  // The code and its media in one download, with its progress shown; then the code that runs it.
  async function load() {
    const missing = missingFeature();
    if (missing) {
      end('failed', missing, false);
      return;
    }
    try {
      const download = fetch('vimbra-invitation.wasm');
      const drawing = missingDrawing();
      if (drawing) {
        end('failed', drawing, false);
        return;
      }
      const response = await download;
      if (!response.ok)
        throw new Error('the server answered ' + response.status);
      const total = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      const parts = [];
      let received = 0;
      for (;;) {
        const {done, value} = await reader.read();
        if (done)
          break;
        parts.push(value);
        received += value.length;
        if (total > 0)
          page.progress.value = Math.min(received / total, 1);
      }
      const bytes = new Uint8Array(received);
      let at = 0;
      for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
      }
      page.progress.value = 1;
      Module.wasmBinary = bytes.buffer;
    } catch (error) {
      end('failed', 'The show could not be loaded: ' + error.message + '.', false);
      return;
    }
    const script = document.createElement('script');
    script.src = 'vimbra-invitation.js';
    script.onerror = () => end('failed', 'The show could not be loaded: its code is missing.', false);
    document.body.appendChild(script);
  }

  document.getElementById('fullscreen').addEventListener('click', () => begin(true));
  page.windowButton.addEventListener('click', () => begin(false));
  document.getElementById('exit').addEventListener('click', () =>
    end('exited', 'Nothing plays: you chose Exit.', true));
  page.again.addEventListener('click', offerPrompt);
  document.getElementById('prompt').addEventListener('keydown', (event) => {
    if (event.key === 'Escape')
      end('exited', 'Nothing plays: you chose Exit.', true);
  });
  // A tap or click on the invitation's address line opens the event page, within the click as browsers require.
  page.canvas.addEventListener('click', (event) => {
    if (document.body.dataset.state !== 'playing' || !Module._vimbra_click)
      return;
    const box = page.canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) * page.canvas.width / box.width;
    const y = (event.clientY - box.top) * page.canvas.height / box.height;
    Module._vimbra_click(x, y);
  });

  // emscripten's code finds its settings and hooks under this one global name.
  window.Module = Module;
  load();
})();
