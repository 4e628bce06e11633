// The debugger's marks in the code editor: breakpoints in a gutter before the line numbers
// (a click there or on a line number toggles one, a right-click opens its form), the line the
// script is stopped on, and the value of a name under the mouse while stopped.
import { RangeSet, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, gutter, hoverTooltip } from "@codemirror/view";

export const BREAKPOINT_CLASS = "kelvo-breakpoint";
export const STOPPED_LINE_CLASS = "kelvo-stopped-line";

class BreakpointMarker extends GutterMarker {
  constructor(kind) {
    super();
    this.kind = kind;  // "plain", "conditional" or "log"
  }

  eq(other) {
    return other.kind === this.kind;
  }

  toDOM() {
    const dot = document.createElement("span");
    dot.className = `${BREAKPOINT_CLASS} kelvo-breakpoint-${this.kind}`;
    dot.title = { plain: "Breakpoint", conditional: "Breakpoint with a condition or a hit count",
                  log: "Log point" }[this.kind];
    return dot;
  }
}
const markers = {
  plain: new BreakpointMarker("plain"),
  conditional: new BreakpointMarker("conditional"),
  log: new BreakpointMarker("log"),
};

function kindOf(breakpoint) {
  if (breakpoint.logMessage) return "log";
  return breakpoint.condition || breakpoint.hitCondition ? "conditional" : "plain";
}

const setBreakpointLines = StateEffect.define();
// The marks follow edits, as the breakpoints' lines do (breakpointLines reads them back).
const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(set, transaction) {
    set = set.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setBreakpointLines)) continue;
      const doc = transaction.state.doc;
      const ranges = effect.value
        .filter((breakpoint) => breakpoint.line >= 1 && breakpoint.line <= doc.lines)
        .sort((a, b) => a.line - b.line)
        .map((breakpoint) => markers[kindOf(breakpoint)].range(doc.line(breakpoint.line).from));
      set = RangeSet.of(ranges);
    }
    return set;
  },
});

const setStoppedLine = StateEffect.define();
const stoppedLineMark = Decoration.line({ class: STOPPED_LINE_CLASS });
const stoppedLineField = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setStoppedLine)) continue;
      marks = effect.value === null ? Decoration.none : Decoration.set([stoppedLineMark.range(effect.value)]);
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// A name (dotted fields too) at `pos`, or null.
function nameAt(state, pos) {
  const line = state.doc.lineAt(pos);
  const text = line.text;
  let start = pos - line.from;
  let end = start;
  const part = /[A-Za-z0-9_.]/;
  while (start > 0 && part.test(text[start - 1])) --start;
  while (end < text.length && part.test(text[end])) ++end;
  let name = text.slice(start, end).replace(/^\.+|\.+$/g, "");
  if (!/^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*$/.test(name)) return null;
  // Up to the part under the mouse: `a.b` over `a` is `a`.
  const offset = pos - line.from - start;
  const cut = name.indexOf(".", offset);
  if (cut > 0) name = name.slice(0, cut);
  return { name, from: line.from + start, to: line.from + start + name.length };
}

const LUA_WORDS = new Set(["and", "break", "do", "else", "elseif", "end", "false", "for", "function",
  "goto", "if", "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"]);

// The extensions; `onToggle(line)` on a click in the gutters, `onEdit(line, element)` on a
// right-click there, `valueOf(name)` a promise of the text to show for a name (null: nothing).
export function debugExtensions({ onToggle, onEdit, valueOf }) {
  const handlers = {
    mousedown(view, block, event) {
      if (event.button !== 0) return false;
      onToggle(view.state.doc.lineAt(block.from).number);
      return true;
    },
    contextmenu(view, block, event) {
      event.preventDefault();
      onEdit(view.state.doc.lineAt(block.from).number, event);
      return true;
    },
  };
  return {
    gutter: gutter({
      class: "kelvo-breakpoint-gutter",
      markers: (view) => view.state.field(breakpointField),
      initialSpacer: () => markers.plain,
      domEventHandlers: handlers,
    }),
    lineNumberHandlers: handlers,
    fields: [breakpointField, stoppedLineField],
    hover: hoverTooltip(async (view, pos) => {
      const found = nameAt(view.state, pos);
      if (!found || LUA_WORDS.has(found.name)) return null;
      const value = await valueOf(found.name);
      if (value === null) return null;
      return {
        pos: found.from,
        end: found.to,
        above: true,
        create() {
          const dom = document.createElement("div");
          dom.className = "kelvo-hover-value";
          dom.textContent = `${found.name} = ${value}`;
          return { dom };
        },
      };
    }, { hoverTime: 150 }),
  };
}

// Shows `breakpoints` ([{line, condition, hitCondition, logMessage}]) in the gutter.
export function showBreakpoints(view, breakpoints) {
  view.dispatch({ effects: setBreakpointLines.of(breakpoints) });
}

// The lines the gutter's marks are on now (they moved with the edits since they were shown).
export function markedBreakpointLines(view) {
  const lines = [];
  const cursor = view.state.field(breakpointField).iter();
  for (; cursor.value; cursor.next()) lines.push(view.state.doc.lineAt(cursor.from).number);
  return lines;
}

// Marks line `number` (from 1) as where the script is stopped and scrolls to it; null clears.
export function markStoppedLine(view, number) {
  const doc = view.state.doc;
  if (number === null || number < 1 || number > doc.lines) {
    view.dispatch({ effects: setStoppedLine.of(null) });
    return;
  }
  const line = doc.line(number);
  view.dispatch({
    effects: [setStoppedLine.of(line.from), EditorView.scrollIntoView(line.from, { y: "center" })],
  });
}
