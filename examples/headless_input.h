// Scripted input of the headless entry point: the --key, --hold, --click and
// --pad options turned into sim input before the program starts.
#pragma once

#include <string>

namespace headless {

// The virtual-key code of a key name, as written on the command line:
// a letter or digit ("A", "7"), "F1" to "F24", "NUMPAD0" to "NUMPAD9", or a
// named key ("RETURN", "ENTER", "ESCAPE", "SPACE", "TAB", "BACK", "LEFT",
// "UP", "RIGHT", "DOWN", "HOME", "END", "PRIOR", "NEXT", "INSERT", "DELETE",
// "SHIFT", "CONTROL", "MENU", "PAUSE" and a few more); case does not matter.
// 0 for a name that is none of these.
int VirtualKeyNamed(const std::string& name);
// The PAD_ number of a gamepad button name ("A", "B", "X", "Y", "BACK",
// "GUIDE", "START", "LEFT_STICK", "RIGHT_STICK", "LEFT_SHOULDER",
// "RIGHT_SHOULDER", "UP", "DOWN", "LEFT", "RIGHT"); -1 for none.
int PadButtonNamed(const std::string& name);

// Scripts one option's value on the sim backend; false (and nothing scripted)
// when the value is malformed or names nothing. Frames count from 1.
//   Key("RETURN@3")      the key goes down before frame 3 and up before frame 4
//   Hold("LEFT@2-10")    down before frame 2, up before frame 11
//   Click("120,80@5")    the mouse moves to (120, 80) and the left button goes
//                        down before frame 5, up before frame 6
//   Pad("A@5")           pad 0 (plugged in before frame 1) presses A before
//                        frame 5 and lets go before frame 6
bool Key(const std::string& value);
bool Hold(const std::string& value);
bool Click(const std::string& value);
bool Pad(const std::string& value);

}  // namespace headless
