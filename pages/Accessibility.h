#pragma once

#include <QString>

class QAbstractItemView;
class QLabel;
class QWidget;

// What the program adds to what Qt tells a screen reader, installed once
// for the whole program:
// - a one-line edit whose text is read whole: Qt's own reports its text
//   attributes as empty runs, and Orca, which reads a line run by run, drops
//   the last letter («Иванов» for «Иванова»);
// - a page read by its name (a panel) when the focus enters it, in place of
//   a nameless filler a reader passes over;
// - a note that a reader speaks as it appears (a notification).
void InstallAccessibility();

// Shows `text` beside `field` for the eye (above it, where it covers no
// field the clerk goes on to) and as a notification a screen reader speaks
// at once, for a few seconds or until `field` changes or loses the focus.
void ShowFieldNote(QWidget *field, const QString &text);

// A status line whose every new text a screen reader speaks at once, as a
// notification, without the focus leaving where the clerk is. Called after
// each change of its text; the label's object name must be "statusLine".
void AnnounceStatus(QLabel *line);

// A list taking the keyboard focus says its row in hand, and selects it: the
// first when none was. Qt's view makes the first row current as it takes the
// focus, too early for a reader to be told, and the first Down then says the
// second row.
// A view's dynamic property of this name, an int, names the row it takes
// when it has no current one.
void SayCurrentRowOnFocus(QAbstractItemView *view);
inline constexpr char kRowOnFocus[] = "rowOnFocus";
