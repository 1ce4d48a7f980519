#pragma once

// The control ids of each window, as the original's templates number them.
// The numbers are the controls' objectNames; they repeat from one window to
// another (1022 is a line of the address on the personal page and the
// passport's series on the passport pages), so each window names its own.

// Template 102. 2 is Windows' IDCANCEL: Esc presses "Выход".
// Preview is the program's own addition, in the free space right of "Выход".
enum class MainId { Exit = 2, Load = 1002, Print = 1003, Save = 1004, Tabs = 1005, Preview = 1006 };

// Template 129.
enum class PersonalId {
    Surname = 1011,
    FormerSurname1 = 1012,
    FormerSurname2 = 1013,
    GivenName = 1014,
    Patronymic = 1015,
    Sex = 1016,
    MaritalStatus = 1017,
    Clearance = 1018,
    BirthDate = 1019,
    BirthPlace = 1020,
    ResidenceLine1 = 1021,
    ResidenceLine2 = 1022,
};

// Templates 130 and 131.
enum class PassportId { Series = 1022, Number = 1023, IssuedOn = 1024, IssuedBy = 1025 };

// Template 132.
enum class ChildrenPageId { List = 1026, Add = 1028, Change = 1029, Delete = 1030 };

// Template 133.
enum class WorkPlacesPageId { List = 1027, Add = 1028, Change = 1029, Delete = 1030 };

// Template 135. 1 and 2 are Windows' IDOK and IDCANCEL.
enum class ChildDialogId { Ok = 1, Cancel = 2, BirthDateAndPlace = 1020, FullName = 1031 };

// Template 136.
enum class WorkPlaceDialogId {
    Ok = 1,
    Cancel = 2,
    StartedOn = 1033,
    LeftOn = 1034,
    PositionAndPlace = 1035,
    Address = 1036
};

// Static texts have no id of their own.
enum class LabelId { None = 65535 };
