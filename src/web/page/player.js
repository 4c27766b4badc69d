// The page's player, in the audio context's own thread: holds what the Worker has made of both tracks (sent to
// it straight, in pieces) and plays what the program asks (protocol.js; contract.js sends it). A track at the
// context's rate plays sample for sample, s / 32768; at another rate it is resampled between neighbouring samples,
// as a buffer source does.
import {CHANNELS, PIECE_FRAMES, fromPlayer} from './protocol.js';

class VimbraPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.streams = [{pieces: [], made: 0}, {pieces: [], made: 0}];
    this.playings = [];
    this.port.onmessage = (event) => this.command(event.data);
  }

  command(message) {
    if (message.samples) {
      message.samples.onmessage = (event) => this.take(event.data);
    } else if (message.play !== undefined) {
      this.playings.push({id: message.play, stream: message.stream, at: message.at, from: message.from,
                          frames: message.frames, step: message.rate / sampleRate, stopAt: Infinity,
                          behind: false});
    } else if (message.stop !== undefined) {
      for (const playing of this.playings) {
        if (playing.id === message.stop)
          playing.stopAt = message.at;
      }
    }
  }

  // A piece of a stream; each stream's come in order from its first.
  take(piece) {
    const stream = this.streams[piece.stream];
    stream.pieces[piece.at / PIECE_FRAMES] = piece.samples;
    stream.made = piece.at + piece.samples.length / CHANNELS;
    this.port.postMessage(fromPlayer.holds(this.streams.map((s) => s.made)));
  }

  sample(stream, frame, channel) {
    return stream.pieces[Math.floor(frame / PIECE_FRAMES)][CHANNELS * (frame % PIECE_FRAMES) + channel];
  }

  // Adds a playing's samples for this block to out; false once it is over.
  mix(playing, left, right) {
    const stream = this.streams[playing.stream];
    const count = left.length;
    for (let i = 0; i < count; ++i) {
      const frame = currentFrame + i;
      if (frame >= playing.stopAt)
        return false;
      if (frame < playing.at)
        continue;
      const position = playing.from + (frame - playing.at) * playing.step;
      const first = Math.floor(position);
      if (first >= playing.frames)
        return false;
      const next = Math.min(first + 1, playing.frames - 1);
      const needed = playing.step === 1 ? first : next;
      if (needed >= stream.made) {
        // Never heard as a stutter: the page holds the show before this, and the program ends it on it.
        if (!playing.behind) {
          playing.behind = true;
          this.port.postMessage(fromPlayer.fellBehind(playing.stream));
        }
        continue;
      }
      if (playing.step === 1) {
        left[i] += this.sample(stream, first, 0) / 32768;
        right[i] += this.sample(stream, first, 1) / 32768;
      } else {
        const weight = position - first;
        const beyond = first + 1 < playing.frames ? 1 : 0;
        for (let channel = 0; channel < 2; ++channel) {
          const a = this.sample(stream, first, channel);
          const b = beyond ? this.sample(stream, next, channel) : 0;
          (channel ? right : left)[i] += (a + (b - a) * weight) / 32768;
        }
      }
    }
    return true;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : out[0];
    this.playings = this.playings.filter((playing) => this.mix(playing, left, right));
    return true;
  }
}

registerProcessor('vimbra-player', VimbraPlayer);
