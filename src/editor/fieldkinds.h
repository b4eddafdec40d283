#pragma once

namespace velmora {

// The control kinds of the editor, numbered as the field definitions' "d"
// reduces to them: 110/120 are input1, 210/220 list2, 310/320 combo3; 4 to 10
// name themselves.
enum class ControlKind {
    None = 0,
    Input = 1,
    List = 2,
    Combo = 3,
    Picture = 4,
    Html = 5,
    Category = 6,
    Attribute = 7,
    Ship = 8,
    Price = 9,
    Custom = 10,
};

// The control kind of a definition's "d"; None for a number no control takes.
ControlKind controlKind(int d);

} // namespace velmora
