"""Which element tapdeck's smart commands choose on real toolkits, when
several elements meet the target: an exact text beats a nearer partial one,
typographic and ASCII apostrophes read alike, a label names the entry it
labels (by relation, or by lying beside it), a panel named "Search" gives
way to its one field, a file list's column header to the file-name entry,
and nothing that is not on screen (a closed menu, a hidden key, a button
whose revealer slid shut, a closed drop-down's items, a toolbar button under
an open menu) is chosen or listed nearby. Each class runs one small fixture
app (GTK 3, GTK 4, Qt 5) on a private desktop."""

import time
import unittest

from tapdeck_run import (AppOnDesktop, centre_of, inside, members_in_order, result_line,
                         run_tapdeck)


class ChoiceTests(AppOnDesktop):
    """READY_WIDGET names a widget whose label a search finds once the app has
    published its whole tree (on a busy machine a while after it maps)."""

    WARM_UP = True
    READY_WIDGET = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        point = centre_of(cls.app.geometry()["widgets"][cls.READY_WIDGET])
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = result_line(run_tapdeck(cls.desk, "smart-locate", *point, "warm up"))
            if '"nearby":[]' not in line:
                break
            time.sleep(0.2)

    def smart(self, command, point, target):
        return dict(members_in_order(result_line(run_tapdeck(self.desk, command, *point,
                                                             target))))

    def boxes(self):
        return self.app.geometry()["widgets"]

    def assert_chose(self, line, widget):
        """The action was performed on the matched element, at a point of `widget`."""
        self.assertEqual((line["method"], line["matched"]), ("accessibility", True), line)
        box = self.boxes()[widget]
        self.assertTrue(inside(box, line["x"], line["y"]), (line, widget, box))

    def assert_no_choice(self, line, *absent_labels):
        self.assertEqual((line["method"], line["matched"]), ("coordinate", False), line)
        for label in absent_labels:
            self.assertNotIn(label, line["nearby"])


class Gtk3SaveDialogTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "save_dialog_gtk3"
    TITLE = "Save changes?"
    READY_WIDGET = "save"

    def test_dont_save_is_clicked_from_a_point_beside_save(self):
        since = self.app.mark()
        line = self.smart("smart-click", centre_of(self.boxes()["save"]), "Don't Save")
        self.assert_chose(line, "dont")
        self.app.wait_for("clicked", since=since, widget="dont")
        self.assertEqual(self.app.seen("clicked", since=since, widget="save"), [])

    def test_save_is_the_button_not_the_dialog_or_the_message(self):
        line = self.smart("smart-locate", centre_of(self.boxes()["dont"]), "save")
        self.assert_chose(line, "save")

    def test_a_label_names_the_entry_it_labels(self):
        line = self.smart("smart-click", centre_of(self.boxes()["cancel"]), "Name")
        self.assert_chose(line, "name")
        self.assertEqual(self.app.settle(lambda s: s["focus"] == "name")["focus"], "name")
        self.assertEqual(line["focused"], [("role", "AXTextField"), ("label", "Name:")])

    def test_a_label_gives_way_to_the_combo_box_it_labels(self):
        line = self.smart("smart-locate", centre_of(self.boxes()["save"]), "Encoding")
        self.assert_chose(line, "encoding")


class Gtk3FindPanelTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "find_panel_gtk3"
    TITLE = "Find and Replace"
    READY_WIDGET = "go"

    def click_from_notes(self, target):
        return self.smart("smart-click", centre_of(self.boxes()["notes"]), target)

    def test_search_box_is_the_one_field_of_the_panel_named_search(self):
        line = self.click_from_notes("search box")
        self.assert_chose(line, "search_field")
        self.assertEqual(self.app.settle(lambda s: s["focus"] == "search_field")["focus"],
                         "search_field")

    def test_a_label_without_a_relation_gives_way_to_the_field_beside_it(self):
        for target, field in (("Replace with", "replace"), ("Email", "email")):
            with self.subTest(target=target):
                line = self.click_from_notes(target)
                self.assert_chose(line, field)
                self.assertEqual(self.app.settle(lambda s, f=field: s["focus"] == f)["focus"],
                                 field)


class Qt5DockTests(Gtk3FindPanelTests):
    """The same choices among Qt's docks: "Search" holds one unnamed line
    edit, and "Replace with:" stands beside its line edit in the "Replace"
    dock."""

    TOOLKIT = "dock_qt5"
    TITLE = "Editor"

    def test_a_label_without_a_relation_gives_way_to_the_field_beside_it(self):
        line = self.click_from_notes("Replace with")
        self.assert_chose(line, "replace")
        self.assertEqual(self.app.settle(lambda s: s["focus"] == "replace")["focus"], "replace")


class Gtk3FileChooserTests(ChoiceTests, unittest.TestCase):
    """GTK's own save dialog: the file list's "Name" column header lies
    nearer the point than the entry its "Name:" label titles."""

    TOOLKIT = "find_panel_gtk3"
    TITLE = "Save File"
    APP_ARGS = ("--file-chooser",)
    READY_WIDGET = "name_entry"

    def test_name_is_the_file_name_entry_not_the_column_header(self):
        point = centre_of(self.boxes()["file_list"])
        for target in ("Name", "file name"):
            with self.subTest(target=target):
                self.assert_chose(self.smart("smart-locate", point, target), "name_entry")


class Gtk4KeypadTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "keypad_gtk4"
    TITLE = "Keypad"
    READY_WIDGET = "eight"

    def test_plus_is_the_plus_key_not_the_nearer_pi_key(self):
        since = self.app.mark()
        line = self.smart("smart-click", centre_of(self.boxes()["pi"]), "+")
        self.assert_chose(line, "plus")
        self.app.wait_for("clicked", since=since, widget="plus")

    def test_seven_is_the_key_not_the_history_row_under_the_point(self):
        line = self.smart("smart-locate", centre_of(self.boxes()["history"]), "7")
        self.assert_chose(line, "seven")

    def test_a_hidden_key_is_neither_chosen_nor_nearby(self):
        line = self.smart("smart-locate", centre_of(self.boxes()["eight"]), "Clear")
        self.assert_no_choice(line, "Clear")
        self.assertIn("8", line["nearby"])


class Qt5MenuTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "menu_qt5"
    TITLE = "Calculator"
    READY_WIDGET = "mod"

    def test_clear_all_is_the_key_described_so(self):
        since = self.app.mark()
        line = self.smart("smart-click", centre_of(self.boxes()["c"]), "Clear all")
        self.assert_chose(line, "ac")
        self.app.wait_for("clicked", since=since, widget="ac")

    def test_items_of_a_closed_menu_and_parts_of_words_are_not_chosen(self):
        point = centre_of(self.boxes()["mod"])
        for target in ("Simple Mode", "Simple"):
            with self.subTest(target=target):
                self.assert_no_choice(self.smart("smart-locate", point, target), "Simple Mode")


class Gtk3MenuOverToolbarTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "menu_toolbar_gtk3"
    TITLE = "Editor"
    READY_WIDGET = "tool_save"

    def test_the_open_menus_item_is_chosen_not_the_toolbar_button_under_it(self):
        point = centre_of(self.boxes()["tool_save"])
        self.assert_chose(self.smart("smart-locate", point, "Save"), "tool_save")
        since = self.app.mark()
        result_line(run_tapdeck(self.desk, "click", *centre_of(self.boxes()["file"])))
        self.app.wait_for("menu", since=since, shown=True)
        menu_save = self.boxes()["menu_save"]
        line = self.smart("smart-click", point, "Save")
        self.assertTrue(inside(menu_save, line["x"], line["y"]), (line, menu_save))
        self.app.wait_for("activated", since=since, widget="menu_save")
        self.assertEqual(self.app.seen("clicked", since=since), [])


class Gtk4RevealerTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "revealer_gtk4"
    TITLE = "Revealer"
    READY_WIDGET = "keep"

    def test_a_button_whose_revealer_slid_shut_is_neither_chosen_nor_nearby(self):
        point = centre_of(self.boxes()["discard"])
        self.assert_chose(self.smart("smart-locate", point, "Discard"), "discard")
        self.app.command("conceal", "done")
        try:
            since = self.app.mark()
            line = self.smart("smart-click", point, "Discard")
            self.assert_chose(line, "discard_all")
            self.assertNotIn("Discard", line["nearby"])
            self.app.wait_for("clicked", since=since, widget="discard_all")
            self.assertEqual(self.app.seen("clicked", since=since, widget="discard"), [])
        finally:
            self.app.command("reveal", "done")


class Qt5ClosedDropDownTests(ChoiceTests, unittest.TestCase):
    TOOLKIT = "combo_qt5"
    TITLE = "Fruit"
    READY_WIDGET = "order"

    def test_items_of_a_closed_drop_down_are_neither_chosen_nor_nearby(self):
        point = centre_of(self.boxes()["order"])
        self.assert_chose(self.smart("smart-locate", point, "Cherry"), "pie")
        self.assert_no_choice(self.smart("smart-locate", point, "Banana"), "Banana")


if __name__ == "__main__":
    unittest.main()
