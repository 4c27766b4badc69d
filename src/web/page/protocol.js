// What the page (page.js), its music Worker (synth-worker.js) and its player (player.js, an audio worklet) say to
// each other, and the numbers they share; the program's side of the page is in src/contract/.
//
//   page -> Worker     start(module, tunes)      the program's compiled wasm (null: compile it there) and the tunes
//                      player(port)              the samples port of a new player: it gets all made so far
//   Worker -> page     lengths(frames, heard)    both tracks' lengths, and how much of the jingle is heard
//                      made(made, speed)         frames made of each track, and how fast (frames a second)
//                      failed(line)
//   Worker -> player   piece(stream, at, samples, last)   over the samples port, each stream's pieces in order
//   program -> player  play(...), stop(...)      over the player's own port (contract.js)
//   player -> page     holds(made)               frames of each track the player holds, as they arrive
//                      fellBehind(stream)        a playing reached samples not made yet
//
// The tracks' rate: the build reads it from here and refuses a program whose own rate differs.
export const TRACK_RATE = 44100;
export const CHANNELS = 2;
// The Worker makes and sends music in pieces of this many frames.
export const PIECE_FRAMES = 4096;
export const JINGLE = 0;
export const SOUNDTRACK = 1;

// How much music must be made ahead of what plays: the show starts with this much in hand and holds, to catch up,
// when what is made comes this near what plays.
export const AHEAD_SECONDS = 1.0;
// The Worker's measured speed is trusted only this far: the show starts once the rest could be made this much
// more slowly.
export const SPEED_MARGIN = 1.25;
// A device that would keep the visitor waiting longer than this before the show is told so instead.
export const LONGEST_WAIT_SECONDS = 120;

export const toWorker = {
  start: (module, tunes) => ({kind: 'start', module: module, tunes: tunes}),
  player: (port) => ({kind: 'player', port: port}),
};

export const fromWorker = {
  lengths: (frames, heard) => ({kind: 'lengths', frames: frames, heard: heard}),
  made: (made, speed) => ({kind: 'made', made: made, speed: speed}),
  failed: (line) => ({kind: 'failed', line: line}),
};

export const toPlayer = {
  samples: (port) => ({samples: port}),
  piece: (stream, at, samples, last) => ({stream: stream, at: at, samples: samples, last: last}),
  // Stream `stream` from its frame `from`, starting at the context's frame `at`; `frames` is the stream's length,
  // at `rate`.
  play: (id, stream, at, from, frames, rate) =>
    ({play: id, stream: stream, at: at, from: from, frames: frames, rate: rate}),
  // That playing ends at the context's frame `at`.
  stop: (id, at) => ({stop: id, at: at}),
};

export const fromPlayer = {
  holds: (made) => ({kind: 'holds', made: made}),
  fellBehind: (stream) => ({kind: 'fellBehind', stream: stream}),
};

// The order in which the music is heard: the jingle up to its hand-over, then the soundtrack. A frame of that
// order is where the show's music stands; `made` is what the Worker has made of each track.
export function heardMade(made, lengths, heard) {
  if (made[JINGLE] < heard)
    return made[JINGLE];
  return heard + made[SOUNDTRACK];
}

export function heardLength(lengths, heard) {
  return heard + lengths[SOUNDTRACK];
}

// Whether the music can play from heard frame `at` to its end without waiting: enough is made ahead of it now, and
// at `speed` (frames a second, distrusted by SPEED_MARGIN) the rest is made before it is heard. Both lines are
// straight, so their two ends tell.
export function canPlayFrom(at, madeSoFar, total, speed) {
  const ahead = AHEAD_SECONDS * TRACK_RATE;
  if (madeSoFar >= total)
    return true;
  if (madeSoFar - at < Math.min(ahead, total - at))
    return false;
  const until = (total - ahead - at) / TRACK_RATE;  // seconds until the last frame must be made
  return madeSoFar + (speed / SPEED_MARGIN) * Math.max(until, 0) >= total;
}

// How long until canPlayFrom holds, at `speed`, in seconds; Infinity for a Worker that makes nothing.
export function waitToPlay(at, madeSoFar, total, speed) {
  if (canPlayFrom(at, madeSoFar, total, speed))
    return 0;
  const slow = speed / SPEED_MARGIN;
  if (!(slow > 0))
    return Infinity;
  // The wait w gives madeSoFar + speed * w made; both conditions are linear in w.
  const ahead = AHEAD_SECONDS * TRACK_RATE;
  const first = (Math.min(ahead, total - at) + at - madeSoFar) / speed;
  const until = Math.max((total - ahead - at) / TRACK_RATE, 0);
  const second = (total - madeSoFar - slow * until) / speed;
  return Math.max(first, second, 0);
}
