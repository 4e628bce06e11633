// A script in a page address: the fragment is the base64url text (RFC 4648, no padding) of the
// deflate-raw compression of its UTF-8 bytes.

export const MAX_SCRIPT_BYTES = 65536;

// A fragment that cannot be read; the message says why, for the page to show.
export class FragmentError extends Error {}

function toBase64url(bytes) {
  let binary = "";
  const CHUNK = 0x8000;
  for (let at = 0; at < bytes.length; at += CHUNK)
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + CHUNK));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// Padding is taken when it is where padding belongs.
function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(text)) return null;
  const bare = text.replace(/=+$/, "");
  if (bare.length % 4 === 1) return null;
  if (bare.length !== text.length && text.length % 4 !== 0) return null;
  let binary;
  try {
    binary = atob(bare.replace(/-/g, "+").replace(/_/g, "/"));
  } catch (error) {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let n = 0; n < binary.length; ++n) bytes[n] = binary.charCodeAt(n);
  return bytes;
}

async function readAll(stream, limit) {
  const reader = stream.getReader();
  const pieces = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    // Stopped as soon as the text passes the limit, however far it would inflate.
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    pieces.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

// The fragment (without '#') for the script's UTF-8 bytes.
export async function encodeScript(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return toBase64url(await readAll(stream, Infinity));
}

// The script's text from a fragment (without '#'); throws FragmentError.
export async function decodeScript(fragment) {
  const compressed = fromBase64url(fragment);
  if (!compressed) throw new FragmentError("it is not base64url text");
  const stream = new Blob([compressed]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  let bytes;
  try {
    bytes = await readAll(stream, MAX_SCRIPT_BYTES);
  } catch (error) {
    throw new FragmentError("it is damaged (its deflate-raw data does not inflate)");
  }
  if (!bytes) throw new FragmentError(`it inflates to more than ${MAX_SCRIPT_BYTES} bytes`);
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch (error) {
    throw new FragmentError("it is not UTF-8 text");
  }
}
