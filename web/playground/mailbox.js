// The page's side of the device's mailbox: requests for the debugger, written into a
// SharedArrayBuffer that the worker reads even while its event loop is held (a script running
// or stopped). One writer (the page), one reader (the worker); device_worker_glue.js reads it.
//
// Layout: three Int32 counters (bytes written, bytes read, a signal the reader waits on),
// then a ring of records: the run number, the text's length, its UTF-8 bytes padded to four.
// The counters run freely and wrap; a position in the ring is a counter's low bits.
const WRITTEN = 0;
const READ = 1;
const SIGNAL = 2;
const HEADER_BYTES = 16;
const RING_BYTES = 1 << 20;

export class Mailbox {
  constructor() {
    this.buffer = new SharedArrayBuffer(HEADER_BYTES + RING_BYTES);
    this.counters = new Int32Array(this.buffer, 0, 4);
    this.ring = new Uint8Array(this.buffer, HEADER_BYTES);
    this.view = new DataView(this.buffer, HEADER_BYTES);
    this.encoder = new TextEncoder();
    this.queued = [];  // records sent in this task, written together
    this.waitingRoom = [];  // records that found the ring full, written when it has room
  }

  // Sends `text` tagged with `run`. Records sent in one task reach the worker together, so
  // that two requests made at once (continue, then pause) are both there when it looks.
  send(run, text) {
    this.queued.push({ run, bytes: this.encoder.encode(text) });
    if (this.queued.length === 1) queueMicrotask(() => this.flush());
  }

  flush() {
    const records = this.waitingRoom.concat(this.queued);
    this.queued = [];
    this.waitingRoom = [];
    let written = Atomics.load(this.counters, WRITTEN);
    for (const [index, record] of records.entries()) {
      const size = 8 + ((record.bytes.length + 3) & ~3);
      const used = (written - Atomics.load(this.counters, READ)) | 0;
      if (size > RING_BYTES - used) {
        // Full: the rest waits, in order, until the worker has read some.
        this.waitingRoom = records.slice(index);
        setTimeout(() => this.flush(), 10);
        break;
      }
      this.view.setInt32(written & (RING_BYTES - 1), record.run, true);
      this.view.setInt32((written + 4) & (RING_BYTES - 1), record.bytes.length, true);
      this.copyIn(written + 8, record.bytes);
      written = (written + size) | 0;
    }
    Atomics.store(this.counters, WRITTEN, written);
    Atomics.add(this.counters, SIGNAL, 1);
    Atomics.notify(this.counters, SIGNAL);
  }

  copyIn(at, bytes) {
    const start = at & (RING_BYTES - 1);
    const first = Math.min(bytes.length, RING_BYTES - start);
    this.ring.set(bytes.subarray(0, first), start);
    if (first < bytes.length) this.ring.set(bytes.subarray(first), 0);
  }
}
