// The page's Worker: makes both tracks from their SID tunes with the synthesiser in the show's own wasm (its C
// face, src/synth/Synth.h), compiled once by the page and handed over. It makes them in the order they are heard:
// the jingle up to its hand-over, the soundtrack, then the rest of the jingle, which a listener of the show never
// hears. Each piece goes straight to the player of the show that runs, if any, and a new player gets all made so
// far; the page hears the lengths, how much is made and how fast. The messages are in protocol.js.
import createProgram from './vimbra-invitation.js';
import {CHANNELS, JINGLE, PIECE_FRAMES, SOUNDTRACK, TRACK_RATE, fromWorker, toPlayer} from './protocol.js';

// Pieces made between two looks at the messages: a player handed over is served within this much work.
const PIECES_PER_TURN = 2;
// The speed the page hears is measured over about this much of the recent past, so a device that gets busier is
// seen getting slower.
const SPEED_WINDOW_MS = 2000;
// How much of the jingle past its hand-over is made before the soundtrack: the hand-over comes with a frame, and the
// jingle's stop a moment after it.
const PAST_HAND_OVER_SECONDS = 0.5;
// Once this much music is made ahead of the wall clock since the Worker began (which no show can be ahead of), it
// rests as long as it worked after each turn, at half its pace: on a small machine the show's audio and drawing
// need the cores more. It can never fall behind that clock by resting, since it rests only while ahead of it.
const PACE_AHEAD_SECONDS = 1.5;

const made = [[], []];
let player = null;
let lengths = [Infinity, Infinity];

function send(port, stream, index, last) {
  port.postMessage(toPlayer.piece(stream, index * PIECE_FRAMES, made[stream][index], last));
}

function fail(line) {
  self.postMessage(fromWorker.failed(line));
}

// A C string of the wasm's heap.
function text(program, at) {
  const end = program.HEAPU8.indexOf(0, at);
  return new TextDecoder().decode(program.HEAPU8.subarray(at, end));
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.kind === 'player') {
    // The newest player is the one that will play: an earlier one's context is closed or about to be.
    player = message.port;
    for (const stream of [JINGLE, SOUNDTRACK])
      made[stream].forEach((samples, index) =>
        send(player, stream, index, index * PIECE_FRAMES + samples.length / CHANNELS >= lengths[stream]));
  } else if (message.kind === 'start') {
    start(message.module, message.tunes);
  }
};

async function compiled(module) {
  if (module)
    return module;
  const response = await fetch('vimbra-invitation.wasm');
  return WebAssembly.compile(await response.arrayBuffer());
}

async function start(given, tunes) {
  let module;
  try {
    module = await compiled(given);
  } catch (error) {
    return fail('the music\'s synthesiser cannot be loaded: ' + error);
  }
  createProgram({
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    onAbort: (what) => fail('the music\'s synthesiser stopped: ' + what),
    // The page compiled the code; this Worker only instantiates it.
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module),
                                                    (error) => fail('the music\'s synthesiser cannot run: ' + error));
      return {};
    },
  }).then((program) => make(program, tunes), (error) => fail('the music\'s synthesiser cannot run: ' + error));
}

function make(program, tunes) {
  const engines = tunes.map(({sid, mastering}) => {
    const at = program._malloc(sid.length + mastering.length);
    program.HEAPU8.set(sid, at);
    program.HEAPU8.set(mastering, at + sid.length);
    const engine = program._vimbra_synth_create(at, sid.length, at + sid.length, mastering.length);
    program._free(at);
    return engine;
  });
  for (const engine of engines) {
    const error = engine ? program._vimbra_synth_error(engine) : 0;
    if (!engine || error)
      return fail('the music cannot be made: ' + (engine ? text(program, error) : 'out of memory'));
  }
  const frames = engines.map((engine) => program._vimbra_synth_frames(engine));
  lengths = frames;
  const heard = Math.min(frames[JINGLE],
                         program._vimbra_jingle_heard_frames() + Math.ceil(PAST_HAND_OVER_SECONDS * TRACK_RATE));
  self.postMessage(fromWorker.lengths(frames, heard));

  // What to make next: the jingle until `heard`, the soundtrack, the rest of the jingle.
  const madeFrames = [0, 0];
  const next = () => {
    if (madeFrames[JINGLE] < heard)
      return JINGLE;
    if (madeFrames[SOUNDTRACK] < frames[SOUNDTRACK])
      return SOUNDTRACK;
    return madeFrames[JINGLE] < frames[JINGLE] ? JINGLE : -1;
  };
  const out = program._malloc(2 * CHANNELS * PIECE_FRAMES);
  // The speed is measured from the first turn's end: the engines' making and the first turn's warm-up are no
  // measure of the music's pace.
  const history = [];
  const began = performance.now();
  // Time spent making music, paced pauses left out: the speed is what this device can do.
  let working = 0;
  let lastEnd = null;
  let paced = false;
  const turn = () => {
    const turnStart = performance.now();
    if (lastEnd !== null && !paced)
      working += turnStart - lastEnd;
    for (let n = 0; n < PIECES_PER_TURN; ++n) {
      const stream = next();
      if (stream < 0)
        break;
      const count = program._vimbra_synth_render(engines[stream], out, PIECE_FRAMES);
      if (count < 0)
        return fail('the music cannot be made: ' + text(program, program._vimbra_synth_error(engines[stream])));
      const index = made[stream].length;
      made[stream].push(program.HEAP16.slice(out >> 1, (out >> 1) + CHANNELS * count));
      madeFrames[stream] += count;
      const last = madeFrames[stream] >= frames[stream];
      if (player)
        send(player, stream, index, last);
      if (last)
        program._vimbra_synth_destroy(engines[stream]);
    }
    const now = performance.now();
    working += now - turnStart;
    lastEnd = now;
    const total = madeFrames[JINGLE] + madeFrames[SOUNDTRACK];
    history.push([working, total]);
    while (history.length > 2 && working - history[1][0] > SPEED_WINDOW_MS)
      history.shift();
    const [since, before] = history[0];
    const speed = working > since ? (total - before) * 1000 / (working - since) : 0;
    // A speed needs two turns to be measured.
    if (history.length > 1)
      self.postMessage(fromWorker.made(madeFrames.slice(), speed));
    if (next() < 0) {
      program._free(out);
      return;
    }
    const heardMade = Math.min(madeFrames[JINGLE], heard) + madeFrames[SOUNDTRACK];
    paced = heardMade - (now - began) / 1000 * TRACK_RATE > PACE_AHEAD_SECONDS * TRACK_RATE;
    setTimeout(turn, paced ? now - turnStart : 0);
  };
  turn();
}
