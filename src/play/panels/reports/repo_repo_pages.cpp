// The reports page's statistics, income statement, graph and complaints
// pages. The frame dispatches to them; their figures, charts and opinion
// list are drawn here as those pages are built. Until then a tab shows the
// page's frame without its contents.
#include "play/panels/reports/repo_repo.h"

void RepoRepo::draw_statistics_page() {}
void RepoRepo::write_statistics_page() {}
void RepoRepo::draw_income_page() {}
void RepoRepo::write_income_page() {}
void RepoRepo::draw_graph_page() {}
void RepoRepo::write_graph_page() {}
void RepoRepo::draw_complaints_page() {}
void RepoRepo::write_complaints_page() {}

// The bars are disabled off their pages by the update, so they answer only
// on their own page.
bool RepoRepo::statistics_page_input() { return statistics_scroll.detect() != 0; }
bool RepoRepo::complaints_page_input() { return complaints_scroll.detect() != 0; }
bool RepoRepo::graph_page_input() { return false; }

// The complaints page fills the list from the selection's opinions.
void RepoRepo::build_complaint_list() {}

ComplaintEntry* RepoRepo::complaint_at(i32 i) const {
  return i >= 1 && i <= i32(complaint_list.size()) ? complaint_list[size_t(i - 1)].get() : nullptr;
}
