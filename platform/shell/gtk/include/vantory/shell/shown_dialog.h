// A dialog as the GTK shell shows it: what it is, over which window, and
// the buttons it offers.
#pragma once

#include <string>
#include <vector>

namespace vantory::shell {

struct ShownDialog {
  enum class Kind { message, confirm, file_chooser, about };
  Kind kind = Kind::message;
  std::string window;                // the label of the parent window; empty for none
  std::string title;                 // the about dialog: the program's name
  std::string message;               // the about dialog: its version
  std::vector<std::string> buttons;  // labels, left to right
};

}  // namespace vantory::shell
