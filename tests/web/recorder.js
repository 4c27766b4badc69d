// Records what a page plays, injected before the page's own scripts: whatever is connected to an AudioContext's
// destination also feeds a tap, and the tap an AudioWorklet that hands back every block as 16-bit samples.
(() => {
    const Base = window.AudioContext;
    if (!Base)
        return;
    const record = (window.__vimbraAudio = {contexts: [], starts: [], stops: [], chunks: [], errors: []});
    // The worklet's module loads asynchronously: the tap holds the sound this long, so a recorder that joins late
    // still hears the first samples.
    const DELAY = 1.0;
    const processor = `
class VimbraTap extends AudioWorkletProcessor {
    constructor() {
        super();
        this.data = new Int16Array(2 * 128 * 64);
        this.filled = 0;
    }
    process(inputs) {
        const channels = inputs[0];
        if (this.filled === 0) {
            this.start = currentFrame;
            this.inexact = 0;
            this.rounded = 0;
        }
        for (let c = 0; c < 2; ++c) {
            const samples = channels.length ? channels[Math.min(c, channels.length - 1)] : null;
            for (let i = 0; i < 128; ++i) {
                // Tracks of 16-bit samples reach Web Audio as s / 32768: anything else was resampled or mixed.
                // A start between two sample times (the context's clock in seconds times its rate is rarely a
                // whole number in floating point) shifts a sample by far less than a step: counted, not failed.
                const v = samples ? samples[i] * 32768 : 0;
                const s = Math.round(v);
                if (Math.abs(v - s) > 1e-3 || s < -32768 || s > 32767)
                    ++this.inexact;
                else if (v !== s)
                    ++this.rounded;
                this.data[2 * (this.filled + i) + c] = s;
            }
        }
        this.filled += 128;
        if (2 * this.filled === this.data.length) {
            this.port.postMessage({start: this.start, inexact: this.inexact, rounded: this.rounded, data: this.data},
                                  [this.data.buffer]);
            this.data = new Int16Array(2 * 128 * 64);
            this.filled = 0;
        }
        return true;
    }
}
registerProcessor('vimbra-tap', VimbraTap);`;
    const moduleUrl = URL.createObjectURL(new Blob([processor], {type: 'application/javascript'}));
    const connect = AudioNode.prototype.connect;
    const disconnect = AudioNode.prototype.disconnect;
    const taps = new Map();

    function watch(context) {
        record.contexts.push(context);
        // Two channels whatever feeds it: left to count its inputs itself, a delay line drops to one channel (their
        // average) when an input ends.
        const tap = new DelayNode(context, {maxDelayTime: 2 * DELAY, delayTime: DELAY, channelCount: 2,
                                            channelCountMode: 'explicit'});
        // Silent, but pulls the tap and the recorder through the graph: only what reaches the destination is rendered.
        const mute = new GainNode(context, {gain: 0});
        connect.call(tap, mute);
        connect.call(mute, context.destination);
        taps.set(context, tap);
        context.audioWorklet.addModule(moduleUrl).then(() => {
            const recorder = new AudioWorkletNode(context, 'vimbra-tap', {
                numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2,
                channelCountMode: 'explicit'});
            recorder.port.onmessage = (e) => record.chunks.push(e.data);
            connect.call(tap, recorder);
            connect.call(recorder, mute);
            record.ready = true;
            record.readyAt = context.currentTime;
        }, (e) => record.errors.push(String(e)));
    }

    class RecordedContext extends Base {
        constructor(...args) {
            super(...args);
            watch(this);
        }
    }
    window.AudioContext = RecordedContext;
    if (window.webkitAudioContext)
        window.webkitAudioContext = RecordedContext;

    AudioNode.prototype.connect = function (target, ...rest) {
        const result = connect.call(this, target, ...rest);
        const tap = taps.get(this.context);
        if (tap && target instanceof AudioDestinationNode)
            connect.call(this, tap, rest[0] || 0);
        return result;
    };
    AudioNode.prototype.disconnect = function (...args) {
        const result = disconnect.apply(this, args);
        const tap = taps.get(this.context);
        if (tap && args[0] instanceof AudioDestinationNode) {
            try {
                disconnect.call(this, tap);
            } catch (e) {
                // Not connected to the tap on that output: nothing to undo.
            }
        }
        return result;
    };

    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
        const now = this.context.currentTime;
        record.starts.push({when: Math.max(when, now), now: now, offset: rest[0] || 0,
                            length: this.buffer ? this.buffer.length : 0,
                            rate: this.buffer ? this.buffer.sampleRate : 0,
                            channels: this.buffer ? this.buffer.numberOfChannels : 0});
        return start.call(this, when, ...rest);
    };
    // The page's own player (src/web/page/player.js) hears what to play on its port, in context frames: each
    // playing is a start as a buffer source's would be, of a track of `frames` frames at `rate`.
    const post = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (message, ...rest) {
        const context = record.contexts[record.contexts.length - 1];
        if (context && message && message.play !== undefined) {
            const now = context.currentTime;
            record.starts.push({when: Math.max(message.at / context.sampleRate, now), now: now,
                                offset: message.from / message.rate, length: message.frames, rate: message.rate,
                                channels: 2});
        } else if (context && message && message.stop !== undefined) {
            record.stops.push(context.currentTime);
        }
        return post.call(this, message, ...rest);
    };
    const stop = AudioScheduledSourceNode.prototype.stop;
    AudioScheduledSourceNode.prototype.stop = function (...args) {
        record.stops.push(this.context.currentTime);
        return stop.apply(this, args);
    };

    function base64(array) {
        const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }

    // Every animation frame: when it ran, the show's time it saw, how long the page's callback took and whether
    // it drew on a WebGL canvas.
    record.frames = [];
    let drew = false;
    for (const name of ['clear', 'drawArrays', 'drawElements']) {
        const call = WebGLRenderingContext.prototype[name];
        WebGLRenderingContext.prototype[name] = function (...args) {
            drew = true;
            return call.apply(this, args);
        };
    }
    // Pictures asked for: the next frame's canvas, read back in that frame, once the page has drawn it.
    const grabs = [];
    const requestFrame = window.requestAnimationFrame;
    window.requestAnimationFrame = function (callback) {
        return requestFrame.call(window, (stamp) => {
            const seen = record.showTime();
            const before = performance.now();
            drew = false;
            try {
                callback(stamp);
            } finally {
                if (record.frames.length < 100000)
                    record.frames.push([stamp, seen, performance.now() - before, drew]);
                // A frame that drew nothing leaves the canvas to the compositor: the picture is that of a frame before.
                if (grabs.length && drew) {
                    const after = record.showTime();
                    const asked = grabs.splice(0);
                    const picture = readCanvas(asked[0].selector);
                    for (const grab of asked)
                        grab.resolve(Object.assign({before: seen, after: after}, picture));
                }
            }
        });
    };

    // The canvas as the show drew it in the next animation frame, with the show's time before and after that
    // frame's drawing. A screenshot shows some frame between asking and answering, which on a busy machine
    // spans a quarter of a second and more: too coarse for a picture that holds a third of a second.
    record.grab = (selector) => new Promise((resolve) => grabs.push({selector: selector, resolve: resolve}));

    function readCanvas(selector) {
        const canvas = document.querySelector(selector);
        const copy = document.createElement('canvas');
        copy.width = canvas.width;
        copy.height = canvas.height;
        const context = copy.getContext('2d', {willReadFrequently: true});
        // Within the frame that drew it, the WebGL canvas still holds that frame.
        context.drawImage(canvas, 0, 0);
        const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
        return {width: copy.width, height: copy.height, data: base64(rgba)};
    }

    // The chunks recorded since the last call, for the test to fetch.
    record.take = () => record.chunks.splice(0).map((c) => [c.start, c.inexact, c.rounded, base64(c.data)]);
    // The show's own time: seconds of the first track played so far.
    record.showTime = () => record.starts.length ? record.contexts[0].currentTime - record.starts[0].when : null;
})();
