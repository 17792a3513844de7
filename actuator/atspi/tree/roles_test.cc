/*
 * Checks the role mapping, the column header subrole and the class name test on tables of
 * examples. The functions depend on their arguments alone, so no application or bus is needed. The
 * loops add the role or name at hand to the failure message, which shows the row that failed.
 */
#include "atspi/tree/roles.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

namespace tapdeck::atspi {
namespace {

TEST(AtspiRoles, MapsToolkitRolesToTheAxVocabulary) {
  struct Case {
    AtspiRole role;
    StateBits states;
    bool top_level;
    std::string_view expected;
  };
  const StateBits multi_line = StateBits{1} << ATSPI_STATE_MULTI_LINE;
  // ax_role_for does not look at this state; the row that uses it expects AXTextField because
  // MULTI_LINE is absent.
  const StateBits single_line = StateBits{1} << ATSPI_STATE_SINGLE_LINE;
  const Case cases[] = {
      {ATSPI_ROLE_PUSH_BUTTON, 0, false, "AXButton"},
      {ATSPI_ROLE_ENTRY, 0, false, "AXTextField"},
      {ATSPI_ROLE_PASSWORD_TEXT, 0, false, "AXTextField"},
      {ATSPI_ROLE_TEXT, single_line, false, "AXTextField"},
      {ATSPI_ROLE_TEXT, multi_line, false, "AXTextArea"},
      {ATSPI_ROLE_COMBO_BOX, 0, false, "AXComboBox"},
      {ATSPI_ROLE_FRAME, 0, false, "AXWindow"},
      {ATSPI_ROLE_DIALOG, 0, false, "AXWindow"},
      {ATSPI_ROLE_WINDOW, 0, false, "AXWindow"},
      {ATSPI_ROLE_LABEL, 0, false, "AXStaticText"},
      {ATSPI_ROLE_CHECK_BOX, 0, false, "AXCheckBox"},
      {ATSPI_ROLE_PANEL, 0, false, "AXGroup"},
      {ATSPI_ROLE_APPLICATION, 0, false, "AXApplication"},
      // Whatever a child of the application is, it is one of its windows.
      {ATSPI_ROLE_FILE_CHOOSER, 0, true, "AXWindow"},
      {ATSPI_ROLE_MARQUEE, 0, false, "AXUnknown"},
      {ATSPI_ROLE_INVALID, 0, false, "AXUnknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ax_role_for(c.role, c.states, c.top_level), c.expected) << "role " << c.role;
  }
  // Roles come from applications as plain numbers, so one far outside the enum must fall through
  // the table and not fail.
  EXPECT_EQ(ax_role_for(100000, 0, false), "AXUnknown");
}

// A file list's "Name" header is a button by its role, but only shows its column's name.
TEST(AtspiRoles, ColumnHeadersAreSortButtons) {
  EXPECT_EQ(ax_subrole_for(ATSPI_ROLE_TABLE_COLUMN_HEADER), "AXSortButton");
  EXPECT_EQ(ax_subrole_for(ATSPI_ROLE_COLUMN_HEADER), "AXSortButton");
  // Has the same AX role as a column header, so it must stay without a subrole to be told from
  // one.
  EXPECT_EQ(ax_subrole_for(ATSPI_ROLE_PUSH_BUTTON), "");
  EXPECT_EQ(ax_subrole_for(ATSPI_ROLE_LABEL), "");
}

TEST(AtspiRoles, RecognisesGtk4ClassNamePlaceholders) {
  for (const char* name : {"GtkEntry", "GtkTextView", "GtkComboBoxText", "GtkLabel2", "AdwGizmo"}) {
    EXPECT_TRUE(is_class_name_placeholder(name)) << name;
  }
  // "Gtk" and "Adw" end before a fourth character, "Gtkentry" and "Gtk-Entry" have no capital
  // there, "GtkEntry field" contains a space, and "MyGtkEntry" does not start with the prefix.
  for (const char* name :
       {"", "Gtk", "Gtkentry", "GtkEntry field", "OK", "MyGtkEntry", "Gtk-Entry", "Adw"}) {
    EXPECT_FALSE(is_class_name_placeholder(name)) << name;
  }
}

}  // namespace
}  // namespace tapdeck::atspi
