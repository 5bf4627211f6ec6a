// The title screen with the offer of instructions, and the category menu.
#pragma once

namespace game {

void showTitle();
void showCategoryMenu();
void chooseCategory();

}  // namespace game
