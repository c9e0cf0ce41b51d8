#pragma once
// While a ToolReports lives, the engine code a tool runs reports to it:
// every message box goes to `answer`, and a fatal report comes back as
// FatalError instead of ending the process. What was in force before comes
// back when it goes.
#include <utility>

#include "core/err.h"
#include "platform/message_box.h"

namespace kvtools {

class ToolReports {
 public:
  explicit ToolReports(plat::MessageBoxResponder answer)
      : boxes_(plat::set_message_box_responder(std::move(answer))),
        fatal_(Err::set_fatal_handler(Err::throwing_fatal_handler)) {}
  ~ToolReports() {
    Err::set_fatal_handler(fatal_);
    plat::set_message_box_responder(boxes_);
  }
  ToolReports(const ToolReports&) = delete;
  ToolReports& operator=(const ToolReports&) = delete;

 private:
  plat::MessageBoxResponder boxes_;
  Err::FatalHandler fatal_;
};

}  // namespace kvtools
