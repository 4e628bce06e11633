// The code editor: CodeMirror 6 with the Lua mode, a key to run, and the mark on the line a
// script error names.
import { EditorState, Prec, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration, EditorView, drawSelection, highlightActiveLine, highlightSpecialChars, keymap,
  lineNumbers,
} from "@codemirror/view";
import {
  defaultKeymap, history, historyKeymap, indentWithTab, insertNewline,
} from "@codemirror/commands";
import {
  StreamLanguage, bracketMatching, defaultHighlightStyle, syntaxHighlighting,
} from "@codemirror/language";
import { lua } from "@codemirror/legacy-modes/mode/lua";

export const ERROR_LINE_CLASS = "kelvo-error-line";

const setErrorLine = StateEffect.define();
const errorLineMark = Decoration.line({ class: ERROR_LINE_CLASS });

// The marked line follows edits until the mark is set again or cleared.
const errorLineField = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setErrorLine)) continue;
      marks = effect.value === null
        ? Decoration.none
        : Decoration.set([errorLineMark.range(effect.value)]);
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const theme = EditorView.theme({
  "&": { height: "100%", fontSize: "14px", color: "#202124", backgroundColor: "#fff" },
  ".cm-scroller": { fontFamily: "ui-monospace, monospace" },
  [`.${ERROR_LINE_CLASS}`]: { backgroundColor: "#fce8e6", outline: "1px solid #d93025" },
  ".kelvo-stopped-line": { backgroundColor: "#fef7e0", outline: "1px solid #f9ab00" },
  ".kelvo-breakpoint-gutter": { width: "14px", cursor: "pointer" },
  ".cm-lineNumbers .cm-gutterElement": { cursor: "pointer" },
  ".kelvo-breakpoint": { display: "inline-block", width: "10px", height: "10px", borderRadius: "50%",
                         backgroundColor: "#d93025", verticalAlign: "middle" },
  ".kelvo-breakpoint-conditional": { backgroundColor: "#e37400" },
  ".kelvo-breakpoint-log": { backgroundColor: "#1a73e8", borderRadius: "2px" },
  ".kelvo-hover-value": { padding: "2px 6px", fontFamily: "ui-monospace, monospace", whiteSpace: "pre" },
});

// An editor in `parent` holding `text`. onRun: Ctrl-Enter (the text stays as it is);
// onChange(text): after every edit; debug: the debugger's marks (editor_debug.js), if any.
export function createEditor(parent, text, { onRun, onChange, debug = null }) {
  const run = () => {
    onRun();
    return true;
  };
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        Prec.highest(keymap.of([
          { key: "Ctrl-Enter", run, preventDefault: true },
          { key: "Mod-Enter", run, preventDefault: true },
          // The text is what was typed: no indentation is added on the way (Tab indents).
          { key: "Enter", run: insertNewline },
        ])),
        debug ? debug.gutter : [],
        lineNumbers(debug ? { domEventHandlers: debug.lineNumberHandlers } : {}),
        highlightSpecialChars(),
        history(),
        drawSelection(),
        bracketMatching(),
        highlightActiveLine(),
        StreamLanguage.define(lua),
        syntaxHighlighting(defaultHighlightStyle),
        keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
        errorLineField,
        debug ? [debug.fields, debug.hover] : [],
        theme,
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange(update.state.doc.toString());
        }),
      ],
    }),
  });
}

export function editorText(view) {
  return view.state.doc.toString();
}

// Replaces the whole text, as one edit.
export function setEditorText(view, text) {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    effects: setErrorLine.of(null),
  });
}

// Marks line `number` (from 1) and shows it; null, or a line the text no longer has, clears.
export function markErrorLine(view, number) {
  const doc = view.state.doc;
  if (number === null || number < 1 || number > doc.lines) {
    view.dispatch({ effects: setErrorLine.of(null) });
    return;
  }
  const line = doc.line(number);
  view.dispatch({
    effects: [setErrorLine.of(line.from), EditorView.scrollIntoView(line.from, { y: "center" })],
  });
}
