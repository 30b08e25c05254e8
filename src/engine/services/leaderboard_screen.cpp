/*
 * Lays out a ten-row score card inside an overlay and refills the same labels whenever new data
 * arrives. The lambda given to overlay_ creates the widgets and stores references to them by row.
 * Fill copies the rows and sets texts, colours and watch buttons, while Show sets the hint and
 * passes the closing time to the overlay. Taps read rows_ and the handlers at that moment, so
 * rows_ has to match what Fill last drew.
 */
#include "engine/services/leaderboard_screen.h"

#include <algorithm>

#include "engine/render/sprite.h"

namespace eng {
namespace {
const Color kGold{0.96f, 0.78f, 0.32f, 1}, kPale{0.88f, 0.9f, 0.93f, 1}, kDim{0.58f, 0.61f, 0.67f, 1};

// Returns its argument so that it can wrap an AddUILabel call in place; the label must not be
// null.
Label* Fitted(Label* l) {
  l->fit = TextFit::ShrinkThenCut;
  return l;
}
}  // namespace

LeaderboardScreen::LeaderboardScreen()
    : overlay_("leaderboardScreen", Color{0.04f, 0.05f, 0.08f, 0.94f}, [this](GameObject& root) {
        GameObject* card = AddUIChild(root, "leaderboardCard", {0, 0}, {760, 640});
        auto* image = card->AddComponent<Image>();
        image->sprite = Art::RoundedBox(760, 640, 18, Color{}, Color{0.55f, 0.6f, 0.7f, 1}, 2);
        image->color = Color{0.12f, 0.14f, 0.2f, 1};
        title_ = AddUILabel(*card, "leaderboardTitle", "Leaderboard", {0, 270}, {700, 60}, 44, kGold);
        status_ = Fitted(AddUILabel(*card, "leaderboardStatus", "", {0, 220}, {700, 36}, 24, kPale));
        // The builder appends, so the lists must start empty: entries from an earlier build would
        // keep indexes 0 to 9 and Fill would write to those.
        rank_.clear();
        name_.clear();
        score_.clear();
        watch_.clear();
        // Columns: rank [-335,-265], name [-245,115], score [125,245], watch
        // [260,350]; a gap between each, and every cell keeps its text inside itself.
        for (int row = 0; row < kRows; ++row) {
          // Cells 34 high every 38 units leave a gap of 4; row 0 sits at 165 and row 9 at 165 -
          // 342 = -177, above the own line at -240.
          const float y = 165.f - row * 38.f;
          const std::string n = std::to_string(row + 1);
          rank_.push_back(Fitted(
              AddUILabel(*card, "leaderboardRank" + n, "", {-300, y}, {70, 34}, 26, kPale, TextAlign::MiddleRight)));
          name_.push_back(Fitted(
              AddUILabel(*card, "leaderboardName" + n, "", {-65, y}, {360, 34}, 26, kPale, TextAlign::MiddleLeft)));
          score_.push_back(Fitted(
              AddUILabel(*card, "leaderboardScore" + n, "", {185, y}, {120, 34}, 26, kPale, TextAlign::MiddleRight)));
          GameObject* watch = AddUIChild(*card, "leaderboardWatch" + n, {305, y}, {90, 32});
          auto* face = watch->AddComponent<Image>();
          face->sprite = Art::RoundedBox(90, 32, 8, Color{}, kGold, 2);
          face->color = Color{0.2f, 0.24f, 0.34f, 1};
          Fitted(AddUILabel(*watch, "leaderboardWatchLabel" + n, "Watch", {0, 0}, {84, 30}, 24, kGold));
          auto* tap = watch->AddComponent<LeaderboardWatchTap>();
          tap->row = row;
          // The bounds check covers rows beyond the last Fill. The reference handed to onWatch
          // points into rows_, so a handler has to copy the row before it causes another Fill.
          tap->onTap = [this](int r) {
            if (r < static_cast<int>(rows_.size()) && !rows_[r].replayId.empty() && onWatch) onWatch(rows_[r]);
          };
          watch->AddComponent<Button>()->Bind(tap, &LeaderboardWatchTap::Tapped);
          // Stays hidden until Fill finds a replay id for this row.
          watch->SetActive(false);
          watch_.push_back(watch);
        }
        own_ = Fitted(AddUILabel(*card, "leaderboardOwn", "", {0, -240}, {700, 34}, 24, kGold));
        // The hint spans x -340 to 120 and the rename button starts at 140, so the two do not
        // overlap.
        hint_ = AddUILabel(*card, "leaderboardHint", "Tap to close", {-110, -285}, {460, 36}, 24, kGold);
        // Where the names are, the player's own is changed.
        GameObject* rename = AddUIChild(*card, "leaderboardRename", {250, -283}, {220, 48});
        auto* face = rename->AddComponent<Image>();
        face->sprite = Art::RoundedBox(220, 48, 10, Color{}, kGold, 2);
        face->color = Color{0.2f, 0.24f, 0.34f, 1};
        Fitted(AddUILabel(*rename, "leaderboardRenameLabel", "change name", {0, 0}, {204, 42}, 26, kGold));
        auto* tap = rename->AddComponent<LeaderboardWatchTap>();
        // The row number has no meaning here; the component is reused for its callback.
        tap->onTap = [this](int) {
          if (onRename) onRename();
        };
        rename->AddComponent<Button>()->Bind(tap, &LeaderboardWatchTap::Tapped);
        rename_ = rename;
      }) {}

void LeaderboardScreen::Fill(const std::string& status, const std::vector<LeaderboardRow>& rows,
                             const std::string& own) {
  // The loop below indexes the label lists without a bounds check, so the widgets must exist
  // first.
  overlay_.Root();
  // Given 12 rows, the first 10 are kept.
  rows_.assign(rows.begin(), rows.begin() + std::min<size_t>(rows.size(), kRows));
  if (Label* s = status_.get()) s->text = status;
  if (Label* o = own_.get()) o->text = own;
  // Runs over all kRows, not just the rows given, so a shorter list blanks what a longer one left
  // behind.
  for (int row = 0; row < kRows; ++row) {
    const bool has = row < static_cast<int>(rows.size());
    // The player's own row is gold even when unverified; its name still gets the "(unverified)"
    // mark below.
    const Color c = has && rows[row].mine ? kGold : has && rows[row].unverified ? kDim : kPale;
    if (Label* l = rank_[row].get()) {
      // A rank of 0 or less means no place on the board and shows as "-".
      l->text = !has ? "" : rows[row].rank > 0 ? std::to_string(rows[row].rank) + "." : "-";
      l->color = c;
    }
    if (Label* l = name_[row].get()) {
      l->text = has ? rows[row].name + (rows[row].unverified ? " (unverified)" : "") : "";
      l->color = c;
    }
    if (Label* l = score_[row].get()) {
      l->text = has ? std::to_string(rows[row].score) : "";
      l->color = c;
    }
    if (GameObject* w = watch_[row].get()) w->SetActive(has && !rows[row].replayId.empty());
  }
}

void LeaderboardScreen::Show(float autoCloseSeconds) {
  overlay_.Root();
  // With 0 the hint asks for a tap; a positive time announces the automatic close.
  if (Label* h = hint_.get()) h->text = autoCloseSeconds > 0 ? "Closes by itself" : "Tap to close";
  // Decided at each Show, so onRename has to be set before the call for the button to appear.
  if (GameObject* r = rename_.get()) r->SetActive(static_cast<bool>(onRename));
  overlay_.Show(autoCloseSeconds);
}

}  // namespace eng
