#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <span>
#include <type_traits>

class QFont;
class QWidget;

// The window layouts are kept as the original's dialog templates: controls in
// dialog units, in template order, each with its control id. This file turns
// such a table into Qt widgets.
//
// Every control made from a template carries its id as its objectName ("1011"),
// which is how the pages, the main window and the tests find it.

template<class Id>
concept ControlIdEnum = std::is_enum_v<Id>;

// A control's id in a template: one of a window's named ids (ControlIds.h).
struct ControlId {
    template<ControlIdEnum Id> constexpr ControlId(Id id) : value(int(id)) { }
    int value;
};

enum class ControlKind {
    Label,        // left-aligned static text
    Edit,         // single-line edit of a record text
    DropDownList, // combo box without typing; the rectangle's height is the opened list's
    PushButton,
    DefaultPushButton,
    ListView,   // report-style list: one row per entry, one column per field
    TabControl, // the row of tabs at the top of the rectangle; the rest is the page area
};

struct DuRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    ControlId id;
    ControlKind kind;
    QStringView text;
    DuRect rect;
};

struct DialogTemplate {
    int number;
    QStringView caption;
    DuRect frame; // a page's place in the main window; the size of a dialog
    std::span<const ControlTemplate> controls;
};

// Dialog units in pixels. Windows derives them from the dialog font: a
// horizontal unit is a quarter of the font's average character width, a
// vertical one an eighth of its height.
class DialogUnits {
public:
    DialogUnits(double baseX, double baseY) : baseX_(baseX), baseY_(baseY) { }

    // Windows' own units for the font, but wide enough that every static text of the templates fits
    // its rectangle in this font, a unit to spare. The templates were drawn for a narrow
    // Windows font; a wider desktop font would otherwise cut the longer labels.
    static DialogUnits FittingTexts(const QFont &font, std::span<const DialogTemplate *const> templates);

    double BaseX() const { return baseX_; }
    double BaseY() const { return baseY_; }
    QRect ToPixels(DuRect r) const;
    QSize SizeOf(DuRect r) const { return {X(r.width), Y(r.height)}; }

private:
    // Windows' own reckoning: the average width of the 52 Latin letters,
    // rounded as Windows rounds it, and the font's height.
    static DialogUnits OfFont(const QFont &font);
    int X(int du) const;
    int Y(int du) const;

    double baseX_;
    double baseY_;
};

QString ControlName(ControlId id);

template<class T, ControlIdEnum Id> T *FindControl(const QObject *root, Id id)
{
    return root->findChild<T *>(ControlName(id));
}

// The template's control with that id, or nullptr.
const ControlTemplate *FindControlTemplate(const DialogTemplate &dialogTemplate, ControlId id);

// Creates the template's controls on `dialog` at their rectangles, in
// template order, which Qt also takes as the tab order.
void BuildControls(QWidget *dialog, const DialogTemplate &dialogTemplate, const DialogUnits &units);
