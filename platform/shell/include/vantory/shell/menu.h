// The application menu as data: submenus of standard items, separators and
// the program's own items. The shell builds the toolkit's menu from it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantory::shell {

// Items the shell and the toolkit carry out themselves.
enum class StandardAction { undo, redo, cut, copy, paste, select_all, minimize, maximize, close_window, about };

struct StandardItem {
  StandardAction action;
  std::string text;
};

struct Separator {};

// An item of the program's own: choosing it sends a menu event with its id.
struct OwnItem {
  std::string id;
  std::string text;
  std::optional<std::string> accelerator;  // GTK accelerator syntax, e.g. "<Super>comma"
};

using MenuItem = std::variant<StandardItem, Separator, OwnItem>;

struct Submenu {
  std::string text;
  std::vector<MenuItem> items;
};

// What the about dialog shows.
struct AboutMetadata {
  std::string name;
  std::string version;
  std::optional<std::string> copyright;
  std::vector<std::string> authors;
};

struct Menu {
  std::vector<Submenu> submenus;  // left to right
  AboutMetadata about;
};

}  // namespace vantory::shell
