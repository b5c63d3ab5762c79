#pragma once

class CCustomerDisplay;

// The customer pole display of the terminal (gCustomerDisplay). Setting 211
// names the port ("COM1".."COM4", any letter case), setting 210 the display
// type; without both the display stays unopened and every command on it
// does nothing.

// gCustomerDisplay, made (unopened) when there is none, so callers never
// test for it.
CCustomerDisplay& CustomerDisplay();

// Opens the display of settings 210 and 211 (once, at start-up).
void OpenDisplay();
// "Welcome" on the display.
void DisplayWelcome();
// "Clear", then the port is closed and gCustomerDisplay released.
void CloseDisplay();
