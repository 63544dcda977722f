// The view-tree builder's branches for the control elements: text displays and edits, buttons,
// switches, check boxes, sliders and knobs made from their description elements.
#pragma once

namespace vorn {

// Enters the builder of every control element kind with registerViewBuilder. Runs once from
// this unit's static initialiser; calling it again registers the same builders again. Answers
// true when every kind was entered.
bool registerControlBuilders();

} // namespace vorn
