/*
 * These tables hold the layout of the main window, its five tab pages and the two item dialogs as
 * constant data, one row per control with its id, kind, text and rectangle in dialog units. The
 * two functions turn that data into a scale. TemplateUnits measures the texts of all eight
 * templates in a font and yields one set of units for them, and FontFittingTemplate calls it for
 * one font size after another until the main window fits the space given. Nothing is cached or
 * changed here, so the calls may come in any order.
 */
#include "pages/Templates.h"

#include <QFontMetrics>

#include <array>

namespace {

using K = ControlKind;
// The id of the fixed labels. Many rows of one template share it, so it cannot single out a
// control.
constexpr LabelId kNone = LabelId::None;

// Row order is tab order, not screen order: Печать comes right after the tabs though it stands
// third from the left, at x 196. The last button ends at 310 + 43 = 353, flush with the tab
// control's right edge at 7 + 346.
constexpr ControlTemplate kMainControls[] = {
    {MainId::Tabs, K::TabControl, u"", {7, 7, 346, 213}},
    {MainId::Print, K::DefaultPushButton, u"&Печать", {196, 229, 50, 14}},
    {MainId::Save, K::PushButton, u"&Сохранить", {51, 229, 50, 14}},
    {MainId::Load, K::PushButton, u"&Загрузить", {113, 229, 50, 14}},
    {MainId::Exit, K::PushButton, u"&Выход", {257, 229, 50, 14}},
    {MainId::Preview, K::PushButton, u"Прос&мотр…", {310, 229, 43, 14}},
};

// The page frame: over the tab control's display area, below the tabs.
constexpr DuRect kPageFrame = {9, 20, 341, 197};

// The two former surnames stand under the surname but come last in the tab order.
constexpr ControlTemplate kPersonalControls[] = {
    {PersonalId::Surname, K::Edit, u"", {51, 7, 74, 14}},
    {PersonalId::GivenName, K::Edit, u"", {168, 7, 74, 14}},
    {PersonalId::Patronymic, K::Edit, u"", {168, 28, 74, 14}},
    {PersonalId::MaritalStatus, K::DropDownList, u"", {259, 50, 74, 73}},
    {PersonalId::Sex, K::DropDownList, u"", {260, 74, 74, 49}},
    {PersonalId::Clearance, K::Edit, u"", {78, 72, 62, 14}},
    {PersonalId::BirthDate, K::Edit, u"", {66, 104, 74, 14}},
    {PersonalId::BirthPlace, K::Edit, u"", {208, 104, 126, 14}},
    {PersonalId::ResidenceLine1, K::Edit, u"", {145, 128, 189, 14}},
    {PersonalId::ResidenceLine2, K::Edit, u"", {145, 152, 189, 14}},
    {PersonalId::FormerSurname1, K::Edit, u"", {51, 28, 74, 14}},
    {PersonalId::FormerSurname2, K::Edit, u"", {51, 50, 74, 14}},
    {kNone, K::Label, u"Фамилия:", {7, 7, 36, 8}},
    {kNone, K::Label, u"Фамилия 1:", {7, 28, 42, 8}},
    {kNone, K::Label, u"Фамилия 2:", {7, 50, 42, 8}},
    {kNone, K::Label, u"Имя:", {133, 7, 18, 8}},
    {kNone, K::Label, u"Отчество:", {133, 28, 34, 8}},
    {kNone, K::Label, u"Пол:", {239, 74, 16, 8}},
    {kNone, K::Label, u"Семейное положение:", {179, 50, 76, 8}},
    {kNone, K::Label, u"Допуск к секретам:", {7, 72, 69, 8}},
    {kNone, K::Label, u"Дата рождения:", {7, 104, 56, 8}},
    {kNone, K::Label, u"Место рождения:", {147, 104, 60, 8}},
    {kNone, K::Label, u"Место прописки (индекс, город, улица):", {7, 128, 135, 8}},
    {kNone, K::Label, u"Место прописки (дом, корпус., кв.,тел.):", {7, 152, 136, 8}},
};

// Templates 130 and 131 are the same; only the fields they edit differ.
constexpr ControlTemplate kPassportControls[] = {
    {PassportId::Series, K::Edit, u"", {55, 7, 75, 14}},
    {PassportId::Number, K::Edit, u"", {55, 29, 75, 14}},
    {PassportId::IssuedOn, K::Edit, u"", {55, 51, 75, 14}},
    {PassportId::IssuedBy, K::Edit, u"", {55, 73, 268, 14}},
    {kNone, K::Label, u"Серия:", {7, 7, 24, 8}},
    {kNone, K::Label, u"Номер:", {7, 29, 26, 8}},
    {kNone, K::Label, u"Когда выдан:", {7, 51, 46, 8}},
    {kNone, K::Label, u"Кем выдан:", {7, 73, 40, 8}},
};

// The buttons come before the list in the tab order.
constexpr ControlTemplate kChildrenControls[] = {
    {ChildrenPageId::Add, K::PushButton, u"&Добавить", {284, 7, 50, 14}},
    {ChildrenPageId::Change, K::PushButton, u"&Изменить", {284, 27, 50, 14}},
    {ChildrenPageId::Delete, K::PushButton, u"&Удалить", {284, 48, 50, 14}},
    {ChildrenPageId::List, K::ListView, u"", {7, 7, 269, 183}},
};

// Positions count from the page's own corner, not the window's: the buttons end at 284 + 50 = 334,
// which leaves 7 units of the page's 341.
constexpr ControlTemplate kWorkPlacesControls[] = {
    {WorkPlacesPageId::Add, K::PushButton, u"&Добавить", {284, 7, 50, 14}},
    {WorkPlacesPageId::Change, K::PushButton, u"&Изменить", {284, 28, 50, 14}},
    {WorkPlacesPageId::Delete, K::PushButton, u"&Удалить", {284, 49, 50, 14}},
    {WorkPlacesPageId::List, K::ListView, u"", {7, 7, 269, 183}},
};

// The item dialogs keep the English button texts of their templates.
constexpr ControlTemplate kChildControls[] = {
    {ChildDialogId::FullName, K::Edit, u"", {59, 7, 69, 14}},
    {ChildDialogId::BirthDateAndPlace, K::Edit, u"", {7, 38, 196, 14}},
    {ChildDialogId::Ok, K::DefaultPushButton, u"OK", {50, 65, 50, 14}},
    {ChildDialogId::Cancel, K::PushButton, u"Cancel", {109, 65, 50, 14}},
    {kNone, K::Label, u"Фио ребенка:", {7, 7, 48, 8}},
    {kNone, K::Label, u"Дата и место рождения:", {7, 27, 84, 8}},
};

// OK and Cancel stand at the top right but follow the four edits, so Tab runs through the fields
// first.
constexpr ControlTemplate kWorkPlaceControls[] = {
    {WorkPlaceDialogId::StartedOn, K::Edit, u"", {7, 17, 65, 14}},
    {WorkPlaceDialogId::LeftOn, K::Edit, u"", {7, 48, 65, 14}},
    {WorkPlaceDialogId::PositionAndPlace, K::Edit, u"", {7, 79, 213, 14}},
    {WorkPlaceDialogId::Address, K::Edit, u"", {7, 111, 213, 14}},
    {WorkPlaceDialogId::Ok, K::DefaultPushButton, u"OK", {170, 7, 50, 14}},
    {WorkPlaceDialogId::Cancel, K::PushButton, u"Cancel", {170, 24, 50, 14}},
    {kNone, K::Label, u"Поступил:", {7, 7, 35, 8}},
    {kNone, K::Label, u"Уволен:", {7, 38, 28, 8}},
    {kNone, K::Label, u"Должность и место работы:", {7, 70, 97, 8}},
    {kNone, K::Label, u"Адрес:", {7, 101, 24, 8}},
};

} // namespace

// Constant initialization puts these templates in place before any dynamic initializer runs, so
// start-up code in other files can read them.
constinit const DialogTemplate kMainTemplate = {102, u"Бланкир", {0, 0, 360, 250}, kMainControls};
constinit const DialogTemplate kPersonalTemplate = {129, u"", kPageFrame, kPersonalControls};
constinit const DialogTemplate kDocumentTemplate = {130, u"", kPageFrame, kPassportControls};
// It shares its rows with 130, so a change to kPassportControls moves both pages, and a PassportId
// alone does not tell which of the two is meant.
constinit const DialogTemplate kForeignPassportTemplate = {131, u"", kPageFrame, kPassportControls};
constinit const DialogTemplate kChildrenTemplate = {132, u"", kPageFrame, kChildrenControls};
constinit const DialogTemplate kWorkPlacesTemplate = {133, u"", kPageFrame, kWorkPlacesControls};
constinit const DialogTemplate kChildTemplate = {135, u"Данные о ребенке", {0, 0, 210, 86}, kChildControls};
constinit const DialogTemplate kWorkPlaceTemplate = {136, u"Место работы", {0, 0, 228, 132}, kWorkPlaceControls};

DialogUnits TemplateUnits(const QFont &font)
{
    // A template left out of this list has no say in the units, and its labels could be cut off.
    // Raising the size without adding an entry would leave a null pointer at the end.
    static constexpr std::array<const DialogTemplate *, 8> kAll = {
        &kMainTemplate,     &kPersonalTemplate,   &kDocumentTemplate, &kForeignPassportTemplate,
        &kChildrenTemplate, &kWorkPlacesTemplate, &kChildTemplate,    &kWorkPlaceTemplate,
    };
    return DialogUnits::FittingTexts(font, kAll);
}

// Goes down in half points from the given size and stops at the first fit, so 9 points tries 9,
// 8.5, 8 and so on to 6.
QFont FontFittingTemplate(const QFont &font, QSize available)
{
    // What the window system adds around the window (title bar, borders).
    const QSize frame(16, 40);
    // Units and status line are both measured in the candidate font, so both shrink with it. In
    // 800 by 600 with a line height of 20, the window may take up to 784 by 520; an exact fit
    // counts.
    const auto fits = [&](const QFont &f) {
        // Checking the main window is enough: the item dialogs use the same units and are smaller,
        // 228 by 132 at most against 360 by 250.
        const QSize window = TemplateUnits(f).SizeOf(kMainTemplate.frame);
        // The status line under the buttons: about two lines.
        const int status = 2 * QFontMetrics(f).height();
        return window.width() + frame.width() <= available.width()
            && window.height() + status + frame.height() <= available.height();
    };
    // An empty size gives nothing to fit into. A font set in pixels reports a point size of -1 and
    // cannot be stepped down in points, so it comes back unchanged even if it is too large.
    if (available.isEmpty() || fits(font) || font.pointSizeF() <= 0)
        return font;
    QFont smaller = font;
    constexpr double kSmallest = 6.0;
    for (double size = font.pointSizeF() - 0.5; size >= kSmallest; size -= 0.5) {
        smaller.setPointSizeF(size);
        if (fits(smaller))
            return smaller;
    }
    // Reached when no size tried fits, so the window may still overrun the space. From 9.25 points
    // the last size tried is 6.25, and 6 is then returned unmeasured.
    smaller.setPointSizeF(kSmallest);
    return smaller;
}
