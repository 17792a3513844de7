/*
 * Translates AT-SPI roles into AX names by rules in a fixed order: being a child of the
 * application decides first, then the state set for the plain text role, then a linear search of a
 * constant table. Column headers also get a subrole, and names made from a widget class are told
 * by their shape alone. Nothing here asks an application or keeps state, and the returned views
 * point to string literals, so they stay valid for the whole run.
 */
#include "atspi/tree/roles.h"

#include <atspi/atspi-constants.h>

#include <cctype>

namespace tapdeck::atspi {
namespace {

struct RoleName {
  AtspiRole role;
  std::string_view ax_role;
};

// The search stops at the first match, so a second entry for a role would have no effect.
// ATSPI_ROLE_TEXT is left out because its name depends on the states. Several roles share a name
// (a page tab reads as AXRadioButton, like a real radio button), so an AX name does not lead back
// to one AT-SPI role.
constexpr RoleName kRoleTable[] = {
    {ATSPI_ROLE_APPLICATION, "AXApplication"},
    {ATSPI_ROLE_FRAME, "AXWindow"},
    {ATSPI_ROLE_WINDOW, "AXWindow"},
    {ATSPI_ROLE_DIALOG, "AXWindow"},
    {ATSPI_ROLE_ALERT, "AXWindow"},
    {ATSPI_ROLE_PUSH_BUTTON, "AXButton"},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXButton"},
    {ATSPI_ROLE_COLUMN_HEADER, "AXButton"},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton"},
    {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox"},
    {ATSPI_ROLE_CHECK_BOX, "AXCheckBox"},
    {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton"},
    {ATSPI_ROLE_ENTRY, "AXTextField"},
    {ATSPI_ROLE_PASSWORD_TEXT, "AXTextField"},
    {ATSPI_ROLE_EDITBAR, "AXTextField"},
    {ATSPI_ROLE_DOCUMENT_TEXT, "AXTextArea"},
    {ATSPI_ROLE_TERMINAL, "AXTextArea"},
    {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor"},
    {ATSPI_ROLE_COMBO_BOX, "AXComboBox"},
    {ATSPI_ROLE_LABEL, "AXStaticText"},
    {ATSPI_ROLE_STATIC, "AXStaticText"},
    {ATSPI_ROLE_CAPTION, "AXStaticText"},
    {ATSPI_ROLE_ACCELERATOR_LABEL, "AXStaticText"},
    {ATSPI_ROLE_PARAGRAPH, "AXStaticText"},
    {ATSPI_ROLE_LINK, "AXLink"},
    {ATSPI_ROLE_HEADING, "AXHeading"},
    {ATSPI_ROLE_IMAGE, "AXImage"},
    {ATSPI_ROLE_ICON, "AXImage"},
    {ATSPI_ROLE_ANIMATION, "AXImage"},
    {ATSPI_ROLE_MENU_BAR, "AXMenuBar"},
    {ATSPI_ROLE_MENU, "AXMenu"},
    {ATSPI_ROLE_POPUP_MENU, "AXMenu"},
    {ATSPI_ROLE_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_LIST, "AXList"},
    {ATSPI_ROLE_LIST_BOX, "AXList"},
    {ATSPI_ROLE_LIST_ITEM, "AXRow"},
    {ATSPI_ROLE_TABLE_ROW, "AXRow"},
    {ATSPI_ROLE_TREE_ITEM, "AXRow"},
    {ATSPI_ROLE_TABLE_CELL, "AXCell"},
    {ATSPI_ROLE_TABLE, "AXTable"},
    {ATSPI_ROLE_TREE, "AXOutline"},
    {ATSPI_ROLE_TREE_TABLE, "AXOutline"},
    {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea"},
    {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar"},
    {ATSPI_ROLE_SLIDER, "AXSlider"},
    {ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator"},
    {ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator"},
    {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup"},
    {ATSPI_ROLE_PAGE_TAB, "AXRadioButton"},
    {ATSPI_ROLE_TOOL_BAR, "AXToolbar"},
    {ATSPI_ROLE_TOOL_TIP, "AXHelpTag"},
    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup"},
    {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea"},
    {ATSPI_ROLE_PANEL, "AXGroup"},
    {ATSPI_ROLE_FILLER, "AXGroup"},
    {ATSPI_ROLE_SECTION, "AXGroup"},
    {ATSPI_ROLE_GROUPING, "AXGroup"},
    {ATSPI_ROLE_FORM, "AXGroup"},
    {ATSPI_ROLE_VIEWPORT, "AXGroup"},
    {ATSPI_ROLE_LAYERED_PANE, "AXGroup"},
    {ATSPI_ROLE_ROOT_PANE, "AXGroup"},
    {ATSPI_ROLE_GLASS_PANE, "AXGroup"},
    {ATSPI_ROLE_OPTION_PANE, "AXGroup"},
    {ATSPI_ROLE_INTERNAL_FRAME, "AXGroup"},
    {ATSPI_ROLE_HTML_CONTAINER, "AXGroup"},
    {ATSPI_ROLE_DOCUMENT_FRAME, "AXGroup"},
    {ATSPI_ROLE_HEADER, "AXGroup"},
    {ATSPI_ROLE_FOOTER, "AXGroup"},
    {ATSPI_ROLE_STATUS_BAR, "AXGroup"},
    {ATSPI_ROLE_INFO_BAR, "AXGroup"},
    {ATSPI_ROLE_FILE_CHOOSER, "AXGroup"},
    {ATSPI_ROLE_COLOR_CHOOSER, "AXGroup"},
    {ATSPI_ROLE_FONT_CHOOSER, "AXGroup"},
    {ATSPI_ROLE_DIRECTORY_PANE, "AXGroup"},
    {ATSPI_ROLE_CALENDAR, "AXGroup"},
    {ATSPI_ROLE_DRAWING_AREA, "AXGroup"},
    {ATSPI_ROLE_CANVAS, "AXGroup"},
    {ATSPI_ROLE_LANDMARK, "AXGroup"},
    {ATSPI_ROLE_ARTICLE, "AXGroup"},
    {ATSPI_ROLE_BLOCK_QUOTE, "AXGroup"},
};

}  // namespace

std::string_view ax_role_for(std::uint32_t role, StateBits states, bool top_level) {
  // Has to come before the table, which would call a file chooser directly under the application
  // an AXGroup.
  if (top_level) return "AXWindow";
  // One AT-SPI role covers both the one-line entry and the text view.
  if (role == ATSPI_ROLE_TEXT) {
    // Only MULTI_LINE is looked at: an empty state set reads as the one-line field, just as
    // SINGLE_LINE does.
    return has_state(states, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField";
  }
  for (const RoleName& entry : kRoleTable) {
    // The role arrives as a plain number that may lie outside the enum, 100000 for instance, so
    // the table's value is converted for the comparison and not the other way round.
    if (static_cast<std::uint32_t>(entry.role) == role) return entry.ax_role;
  }
  return "AXUnknown";
}

std::string_view ax_subrole_for(std::uint32_t role) {
  // ax_role_for calls both of these AXButton, like a push button; the subrole is what tells them
  // apart.
  if (role == ATSPI_ROLE_TABLE_COLUMN_HEADER || role == ATSPI_ROLE_COLUMN_HEADER) {
    return "AXSortButton";
  }
  return {};
}

bool is_class_name_placeholder(std::string_view name) {
  // GTK's own widgets and libadwaita's (AdwGizmo).
  if (name.size() < 4 || (name.substr(0, 3) != "Gtk" && name.substr(0, 3) != "Adw")) return false;
  // The length check above guarantees that this character exists. A class name goes on with a
  // capital after its prefix, so "GtkEntry" passes and "Gtkentry" does not.
  if (!std::isupper(static_cast<unsigned char>(name[3]))) return false;
  for (const char c : name) {
    // Digits are allowed, as in "GtkLabel2", while a space or punctuation marks ordinary text, as
    // in "GtkEntry field". The cast matters because the character functions are undefined for
    // negative values, which bytes of UTF-8 text become where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace tapdeck::atspi
