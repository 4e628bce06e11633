// The page's client of the device's debugger (the Debug Adapter Protocol, as a desktop editor
// speaks it to `kelvo_run --dap`): requests with their answers as promises, and events.
export const SCRIPT_PATH = "/kelvo/game.lua";

export class DebugError extends Error {}

export class DebugClient {
  // send(message): to the device's debugger; onEvent(event, frame).
  constructor({ send, onEvent }) {
    this.send = send;
    this.onEvent = onEvent;
    this.seq = 1;
    this.pending = new Map();
  }

  // A request object with its answer awaited: { message, answer }.
  make(command, args = {}) {
    const message = { seq: this.seq++, type: "request", command, arguments: args };
    const answer = new Promise((resolve, reject) => this.pending.set(message.seq, { resolve, reject }));
    // Callers that do not wait for an answer must not leave a rejection unhandled.
    answer.catch(() => {});
    return { message, answer };
  }

  // Sends a request; resolves to the answer's body, rejects with its message on failure.
  request(command, args = {}) {
    const { message, answer } = this.make(command, args);
    this.send(message);
    return answer;
  }

  // A new run: answers still awaited from the old one never come.
  forget() {
    for (const { reject } of this.pending.values()) reject(new DebugError("the run was replaced"));
    this.pending.clear();
  }

  receive(message, frame) {
    if (message.type === "response") {
      const waiter = this.pending.get(message.request_seq);
      if (!waiter) return;
      this.pending.delete(message.request_seq);
      if (message.success) waiter.resolve(message.body || {});
      else waiter.reject(new DebugError(message.message || "the debugger refused the request"));
    } else if (message.type === "event") {
      this.onEvent(message, frame);
    }
  }
}
