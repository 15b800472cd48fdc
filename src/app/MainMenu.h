// The main menu: one pass shows the settings, takes a key and does what it asks.
#pragma once

void MainMenu();
