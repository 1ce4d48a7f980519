#include "Templates.h"

#include <array>

namespace {

using K = ControlKind;
constexpr int kNone = kNoControlId;

constexpr ControlTemplate kMainControls[] = {
    {1005, K::TabControl, u"", {7, 7, 346, 213}},
    {1003, K::DefaultPushButton, u"Печать", {196, 229, 50, 14}},
    {1004, K::PushButton, u"Сохранить", {51, 229, 50, 14}},
    {1002, K::PushButton, u"Загрузить", {113, 229, 50, 14}},
    {2, K::PushButton, u"Выход", {257, 229, 50, 14}},
};

// The page frame: over the tab control's display area, below the tabs.
constexpr DuRect kPageFrame = {9, 20, 341, 197};

// The two former surnames stand under the surname but come last in the tab order.
constexpr ControlTemplate kPersonalControls[] = {
    {1011, K::Edit, u"", {51, 7, 74, 14}},
    {1014, K::Edit, u"", {168, 7, 74, 14}},
    {1015, K::Edit, u"", {168, 28, 74, 14}},
    {1017, K::DropDownList, u"", {259, 50, 74, 73}},
    {1016, K::DropDownList, u"", {260, 74, 74, 49}},
    {1018, K::Edit, u"", {78, 72, 62, 14}},
    {1019, K::Edit, u"", {66, 104, 74, 14}},
    {1020, K::Edit, u"", {208, 104, 126, 14}},
    {1021, K::Edit, u"", {145, 128, 189, 14}},
    {1022, K::Edit, u"", {145, 152, 189, 14}},
    {1012, K::Edit, u"", {51, 28, 74, 14}},
    {1013, K::Edit, u"", {51, 50, 74, 14}},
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
    {1022, K::Edit, u"", {55, 7, 75, 14}},
    {1023, K::Edit, u"", {55, 29, 75, 14}},
    {1024, K::Edit, u"", {55, 51, 75, 14}},
    {1025, K::Edit, u"", {55, 73, 268, 14}},
    {kNone, K::Label, u"Серия:", {7, 7, 24, 8}},
    {kNone, K::Label, u"Номер:", {7, 29, 26, 8}},
    {kNone, K::Label, u"Когда выдан:", {7, 51, 46, 8}},
    {kNone, K::Label, u"Кем выдан:", {7, 73, 40, 8}},
};

// The buttons come before the list in the tab order.
constexpr ControlTemplate kChildrenControls[] = {
    {1028, K::PushButton, u"Добавить", {284, 7, 50, 14}},
    {1029, K::PushButton, u"Изменить", {284, 27, 50, 14}},
    {1030, K::PushButton, u"Удалить", {284, 48, 50, 14}},
    {1026, K::ListView, u"", {7, 7, 269, 183}},
};

constexpr ControlTemplate kWorkPlacesControls[] = {
    {1028, K::PushButton, u"Добавить", {284, 7, 50, 14}},
    {1029, K::PushButton, u"Изменить", {284, 28, 50, 14}},
    {1030, K::PushButton, u"Удалить", {284, 49, 50, 14}},
    {1027, K::ListView, u"", {7, 7, 269, 183}},
};

// The item dialogs keep the English button texts of their templates.
constexpr ControlTemplate kChildControls[] = {
    {1031, K::Edit, u"", {59, 7, 69, 14}},
    {1020, K::Edit, u"", {7, 38, 196, 14}},
    {1, K::DefaultPushButton, u"OK", {50, 65, 50, 14}},
    {2, K::PushButton, u"Cancel", {109, 65, 50, 14}},
    {kNone, K::Label, u"Фио ребенка:", {7, 7, 48, 8}},
    {kNone, K::Label, u"Дата и место рождения:", {7, 27, 84, 8}},
};

constexpr ControlTemplate kWorkPlaceControls[] = {
    {1033, K::Edit, u"", {7, 17, 65, 14}},
    {1034, K::Edit, u"", {7, 48, 65, 14}},
    {1035, K::Edit, u"", {7, 79, 213, 14}},
    {1036, K::Edit, u"", {7, 111, 213, 14}},
    {1, K::DefaultPushButton, u"OK", {170, 7, 50, 14}},
    {2, K::PushButton, u"Cancel", {170, 24, 50, 14}},
    {kNone, K::Label, u"Поступил:", {7, 7, 35, 8}},
    {kNone, K::Label, u"Уволен:", {7, 38, 28, 8}},
    {kNone, K::Label, u"Должность и место работы:", {7, 70, 97, 8}},
    {kNone, K::Label, u"Адрес:", {7, 101, 24, 8}},
};

} // namespace

constinit const DialogTemplate kMainTemplate = {102, u"Бланкир", {0, 0, 360, 250}, kMainControls};
constinit const DialogTemplate kPersonalTemplate = {129, u"", kPageFrame, kPersonalControls};
constinit const DialogTemplate kDocumentTemplate = {130, u"", kPageFrame, kPassportControls};
constinit const DialogTemplate kForeignPassportTemplate = {131, u"", kPageFrame, kPassportControls};
constinit const DialogTemplate kChildrenTemplate = {132, u"", kPageFrame, kChildrenControls};
constinit const DialogTemplate kWorkPlacesTemplate = {133, u"", kPageFrame, kWorkPlacesControls};
constinit const DialogTemplate kChildTemplate = {135, u"Данные о ребенке", {0, 0, 210, 86}, kChildControls};
constinit const DialogTemplate kWorkPlaceTemplate = {136, u"Место работы", {0, 0, 228, 132}, kWorkPlaceControls};

DialogUnits TemplateUnits(const QFont &font)
{
    static constexpr std::array<const DialogTemplate *, 8> kAll = {
        &kMainTemplate,     &kPersonalTemplate,   &kDocumentTemplate, &kForeignPassportTemplate,
        &kChildrenTemplate, &kWorkPlacesTemplate, &kChildTemplate,    &kWorkPlaceTemplate,
    };
    return DialogUnits::FittingTexts(font, kAll);
}
