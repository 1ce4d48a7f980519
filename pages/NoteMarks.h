#pragma once

#include "record/Notes.h"

#include <QString>

#include <vector>

class QComboBox;
class QIcon;
class QLineEdit;
class QWidget;

// The advisory notes beside the fields they concern: a small mark, the
// note as its tooltip and as the field's accessible description. A mark
// never takes the focus, never opens anything and never makes a sound.

// The texts of the notes at `where`, one per line; empty when there are none.
QString NotesAt(const std::vector<Note> &notes, const FieldRef &where);

// The mark's picture: the style's warning sign, looked up in the desktop's
// icon theme only when it is first drawn.
QIcon NoteIcon();

// Shows `text` as the mark inside the edit, at its right end; an empty text
// takes the mark away.
void SetEditNote(QLineEdit *edit, const QString &text);
// Shows `text` as a mark just right of the drop-down list.
void SetComboNote(QComboBox *combo, const QString &text);

// The note the field's mark shows, or an empty text when it shows none.
QString NoteBeside(const QWidget *field);

// A note about a field left empty waits until the clerk has left the field,
// or until the window asks for every note (printing, the preview, a load):
// a fresh form is clean. What has been revealed is kept on the window, so
// that it outlives the page shown.
void RevealAllNotes(QWidget *window);
bool AllNotesRevealed(const QWidget *window);
void RevealNotesAt(QWidget *window, const FieldRef &where);
// A new applicant: every note waits again as on a fresh form.
void ForgetRevealedNotes(QWidget *window);
// Whether the note at `where`, a field holding `text`, is shown now.
bool NoteShown(const QWidget *window, const FieldRef &where, const QString &text);
