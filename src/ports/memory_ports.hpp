#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ports/program_editor.hpp"
#include "ports/ui_port.hpp"

namespace tarvelo {

// A UiPort that remembers everything it was told; used by tests and by front ends that
// want a record of a run.
class RecordingUi : public UiPort {
 public:
  struct Box {
    std::string text;
    std::string title;
    MessageButtons buttons;
    MessageIcon icon;
  };

  void showStatus(std::string_view text, int level) override;
  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;
  void processEvents() override;
  void showProgramOrigin(const Point3& origin) override { programOrigins.push_back(origin); }
  void showStockOrigin(const Point3& origin) override { stockOrigins.push_back(origin); }
  void rebuildStockDisplay(bool coarse) override { stockDisplays.push_back(coarse); }
  void repaint() override { ++repaints; }
  void setCaption(std::string_view text) override { caption = text; }
  void showG77Window(bool visible, std::string_view text,
                     std::span<const uint32_t> blockColours) override {
    g77Window.push_back({visible, std::string(text), blockColours.size()});
  }

  // The visible text of status panel 1, and every text it showed, in order.
  std::string status;
  std::vector<std::string> statusHistory;
  std::vector<Box> boxes;
  MessageAnswer nextAnswer = MessageAnswer::Ok;
  int yields = 0;
  // Called at every yield with its ordinal (1 for the first): a test's way to act mid-run.
  std::function<void(int)> onYield;
  std::vector<Point3> programOrigins;
  std::vector<Point3> stockOrigins;
  std::vector<bool> stockDisplays;
  int repaints = 0;
  std::string caption;
  struct G77View {
    bool visible;
    std::string text;
    size_t colours;
  };
  std::vector<G77View> g77Window;
};

// A program editor held in memory, with per-character formatting.
class MemoryEditor : public ProgramEditor {
 public:
  struct Format {
    uint32_t colour = 0;
    bool underline = false;
    bool bold = false;
    bool bullet = false;
  };

  explicit MemoryEditor(std::string_view utf8 = {}) { setText(utf8); }

  std::string text() const override;
  void setText(std::string_view utf8) override;
  int32_t length() const override { return static_cast<int32_t>(text_.size()); }
  char16_t charAt(int32_t position) const override;
  int32_t selectionStart() const override { return start_; }
  int32_t selectionLength() const override { return length_; }
  void setSelection(int32_t start, int32_t length) override;
  std::string selectedText() const override;
  void setSelectionColor(uint32_t colour) override;
  void setSelectionUnderline(bool on) override;
  void setSelectionBold(bool on) override;
  bool selectionBullet() const override;
  void setSelectionBullet(bool on) override;

  const Format& formatAt(int32_t position) const { return formats_.at(position); }

 private:
  template <typename F>
  void formatSelection(F&& f);

  std::u16string text_;
  std::vector<Format> formats_;
  int32_t start_ = 0;
  int32_t length_ = 0;
};

}  // namespace tarvelo
