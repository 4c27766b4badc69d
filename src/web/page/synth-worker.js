// The page's Worker: makes both tracks from their SID tunes with the synthesiser in the show's own wasm (its C
// face, src/synth/Synth.h), the jingle first, in pieces of PIECE frames, and keeps them for the page's life. Each
// piece goes straight to the player of the show that runs, if any, and a new player gets all made so far; the
// page hears the tracks' lengths, how much of the jingle is made, and a failure in one line.
'use strict';

const PIECE = 4096;
// Pieces made between two looks at the messages: a player handed over is served within this much work.
const PIECES_PER_TURN = 8;

// How much of the jingle the page waits for before it offers to start the show.
const FIRST_SECOND = 44100;

const made = [[], []];
let player = null;

function send(stream, index, last) {
  player.postMessage({stream: stream, at: index * PIECE, samples: made[stream][index], last: last});
}

// A C string of the wasm's heap.
function text(M, at) {
  const end = M.HEAPU8.indexOf(0, at);
  return new TextDecoder().decode(M.HEAPU8.subarray(at, end));
}

function fail(line) {
  self.postMessage({failed: line});
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.player) {
    player = message.player;
    for (let stream = 0; stream < 2; ++stream)
      made[stream].forEach((_, index) => send(stream, index, false));
  } else if (message.wasm) {
    start(message.wasm, message.tunes);
  }
};

function start(wasm, tunes) {
  self.Module = {
    wasmBinary: wasm,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    onAbort: (what) => fail('the music\'s synthesiser stopped: ' + what),
    onRuntimeInitialized: () => make(tunes),
  };
  try {
    importScripts('vimbra-invitation.js');
  } catch (error) {
    fail('the music\'s synthesiser is missing: ' + error.message);
  }
}

function make(tunes) {
  const M = self.Module;
  const engines = tunes.map(({sid, mastering}) => {
    const at = M._malloc(sid.length + mastering.length);
    M.HEAPU8.set(sid, at);
    M.HEAPU8.set(mastering, at + sid.length);
    const engine = M._vimbra_synth_create(at, sid.length, at + sid.length, mastering.length);
    M._free(at);
    return engine;
  });
  for (const engine of engines) {
    const error = engine ? M._vimbra_synth_error(engine) : 0;
    if (!engine || error)
      return fail('the music cannot be made: ' + (engine ? text(M, error) : 'out of memory'));
  }
  const frames = engines.map((engine) => M._vimbra_synth_frames(engine));
  self.postMessage({frames: frames});
  const out = M._malloc(4 * PIECE);
  let stream = 0;
  const turn = () => {
    for (let n = 0; n < PIECES_PER_TURN; ++n) {
      const count = M._vimbra_synth_render(engines[stream], out, PIECE);
      if (count < 0)
        return fail('the music cannot be made: ' + text(M, M._vimbra_synth_error(engines[stream])));
      const index = made[stream].length;
      made[stream].push(M.HEAP16.slice(out >> 1, (out >> 1) + 2 * count));
      const total = index * PIECE + count;
      const last = total >= frames[stream];
      if (player)
        send(stream, index, last);
      if (stream === 0 && total - count < FIRST_SECOND)
        self.postMessage({jingleMade: last ? 1 : Math.min(total / FIRST_SECOND, 1)});
      if (last) {
        M._vimbra_synth_destroy(engines[stream]);
        if (++stream === engines.length) {
          M._free(out);
          return;
        }
      }
    }
    setTimeout(turn, 0);
  };
  turn();
}
