#pragma once

// What the accessibility service reads of one element, typed and by field:
// the AX role, the texts, the frame in device pixels, whether it is hidden,
// and the elements it points to. Each field is read from the tree at most
// once while the element's application stays in one epoch; a read that
// failed is tried again when asked again, as the tree itself would.

#include <optional>
#include <string>
#include <vector>

#include "atspi/windows/desktop.h"
#include "platform.h"

namespace tapdeck::atspi {

class ElementRecord {
 public:
  ElementRecord(AtspiDesktop& desktop, NodeRef node);

  NodeRef node() const { return node_; }
  // Forgets every field when the application has begun a new epoch since
  // they were read (a click, a focus report): they may be out of date.
  void forget_if_stale();

  const std::optional<std::string>& role();
  // Only a column header has one (AXSortButton).
  const std::optional<std::string>& subrole();
  // The name, but for GTK 4's stand-in names of unnamed widgets.
  const std::optional<std::string>& title();
  const std::optional<std::string>& description();
  // The text of an editable text field (never of a password field).
  const std::optional<std::string>& value_text();
  const std::optional<std::string>& placeholder();
  // Nothing for an element not placed on screen, or in a window that cannot be placed.
  const std::optional<Rect>& frame();
  const std::optional<bool>& hidden();

  NodeRef parent();
  // The top-level window that holds the element; nothing for the application.
  NodeRef window();
  // The active window; asked of the application element only, and never kept.
  NodeRef focused_window();
  // The label that names this control (LABELLED_BY).
  NodeRef title_element();
  const std::optional<std::vector<NodeRef>>& children();
  // The controls this label names (LABEL_FOR).
  const std::optional<std::vector<NodeRef>>& titled_elements();

 private:
  // One field: kept once read, asked again while its reads fail.
  template <typename T>
  class Field {
   public:
    template <typename Read>
    const std::optional<T>& get(Read read) {
      if (!value_) value_ = read();
      return value_;
    }

   private:
    std::optional<T> value_;
  };

  std::optional<std::string> read_role();
  std::optional<std::string> read_title();
  std::optional<Rect> read_frame();
  NodeRef at(const std::optional<std::string>& path) const;
  std::optional<std::vector<NodeRef>> at_all(const std::vector<std::string>* paths) const;

  struct Fields {
    Field<std::string> role;
    Field<std::string> subrole;
    Field<std::string> title;
    Field<std::string> description;
    Field<std::string> value_text;
    Field<std::string> placeholder;
    Field<Rect> frame;
    Field<bool> hidden;
    Field<NodeRef> parent;
    Field<NodeRef> window;
    Field<NodeRef> title_element;
    Field<std::vector<NodeRef>> children;
    Field<std::vector<NodeRef>> titled_elements;
  };

  AtspiDesktop& desktop_;
  NodeRef node_;
  unsigned epoch_;
  Fields fields_;
};

}  // namespace tapdeck::atspi
