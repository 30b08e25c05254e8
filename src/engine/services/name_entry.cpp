#include "engine/services/name_entry.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/name_rules.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/sprite.h"
#include "engine/services/games.h"

namespace eng {
namespace {
const Color kGold{0.96f, 0.78f, 0.32f, 1}, kPale{0.88f, 0.9f, 0.93f, 1}, kDim{0.62f, 0.65f, 0.72f, 1},
    kWarn{1.f, 0.62f, 0.5f, 1};
// High on the screen: a phone's keyboard takes the lower half.
constexpr float kCardWidth = 720, kCardHeight = 330, kCardRise = 150;
constexpr float kFieldWidth = 600, kFieldHeight = 72, kFieldY = 30;

size_t Characters(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string TrimSpaces(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

Label* Line(GameObject& parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size, int font,
            Color color) {
  Label* l = AddUILabel(parent, name, text, at, size, font, color);
  l->fit = TextFit::ShrinkThenCut;
  l->minFontScale = 0.8f;
  return l;
}

GameObject* EntryButton(GameObject& parent, const std::string& name, const std::string& caption, float x,
                        std::function<void()> onTap) {
  GameObject* b = AddUIChild(parent, name, {x, -112}, {220, 68});
  auto* face = b->AddComponent<Image>();
  face->sprite = Art::RoundedBox(220, 68, 12, Color{}, kGold, 2);
  face->color = Color{0.2f, 0.24f, 0.34f, 1};
  AddUILabel(*b, name + "Label", caption, {0, 0}, {200, 60}, 32, kGold);
  auto* tap = b->AddComponent<NameEntryTap>();
  tap->onTap = std::move(onTap);
  b->AddComponent<eng::Button>()->Bind(tap, &NameEntryTap::Tapped);
  return b;
}
}  // namespace

NameEntry& NameEntries() { return World::Current().GetOrCreateModule<NameEntry>(); }

NameEntry::NameEntry()
    : overlay_("nameEntryScreen", Color{0.04f, 0.05f, 0.08f, 0.9f}, [this](GameObject& root) {
        GameObject* card = AddUIChild(root, "nameEntryCard", {0, kCardRise}, {kCardWidth, kCardHeight});
        auto* image = card->AddComponent<Image>();
        image->sprite = Art::RoundedBox(static_cast<int>(kCardWidth), static_cast<int>(kCardHeight), 18, Color{},
                                        Color{0.55f, 0.6f, 0.7f, 1}, 2);
        image->color = Color{0.12f, 0.14f, 0.2f, 1};
        card_ = card->GetComponent<UIRect>();
        AddUILabel(*card, "nameEntryTitle", "Your name on the leaderboard", {0, 118}, {680, 52}, 36, kGold);
        GameObject* field = AddUIChild(*card, "nameEntryField", {0, kFieldY}, {kFieldWidth, kFieldHeight});
        auto* box = field->AddComponent<Image>();
        box->sprite =
            Art::RoundedBox(static_cast<int>(kFieldWidth), static_cast<int>(kFieldHeight), 10, Color{}, kPale, 2);
        box->color = Color{0.06f, 0.07f, 0.1f, 1};
        field_ = field->GetComponent<UIRect>();
        textLabel_ = Line(*field, "nameEntryText", "", {0, 0}, {kFieldWidth - 36, kFieldHeight - 8}, 38, kPale);
        textLabel_->align = TextAlign::MiddleLeft;
        messageLabel_ = Line(*card, "nameEntryMessage", "", {0, -38}, {680, 40}, 26, kDim);
        EntryButton(*card, "nameEntrySave", "save", -130, [this] {
          if (onPage_)
            platform::SubmitTextEntry();  // the page answers with its text
          else
            Save();
        });
        EntryButton(*card, "nameEntryCancel", "cancel", 130, [this] { Close(); });
      }) {
  overlay_.closeOnTap = false;
  overlay_.onClosed = [this] {
    busy_ = false;
    if (onPage_) platform::HideTextEntry();
    onPage_ = false;
    Input::StopTextInput();
  };
}

void NameEntry::Open() {
  if (showing()) return;
  text_ = Games::PlayerName();
  message_ = text_.empty() ? "Type the name others will see." : "Type to replace it; Enter saves.";
  fresh_ = !text_.empty();
  fault_ = false;
  busy_ = false;
  overlay_.Show(0);
  PlaceCard();
  ShowOnPage();
  if (!onPage_) Input::StartTextInput();
  Refresh();
}

void NameEntry::Close() { overlay_.Close(); }

void NameEntry::ShowOnPage() {
  const UIRect* f = field_.get();
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (!f || w <= 0 || h <= 0) return;
  const Rect r = f->ScreenRect();
  const Rect place{r.x / w, r.y / h, r.w / w, r.h / h};
  if (onPage_ && place.x == pagePlace_.x && place.y == pagePlace_.y && place.w == pagePlace_.w &&
      place.h == pagePlace_.h)
    return;
  pagePlace_ = place;
  onPage_ = platform::ShowTextEntry(text_, place.x, place.y, place.w, place.h, static_cast<int>(names::kMaxNameChars));
}

// Centred in the safe area, so no part sits under a notch or a rounded corner.
void NameEntry::PlaceCard() {
  UIRect* card = card_.get();
  if (!card) return;
  card->anchoredPosition = {0, kCardRise};
  const Rect r = card->ScreenRect();
  if (r.w <= 0) return;
  const float perRef = r.w / kCardWidth;  // screen pixels per reference pixel
  const Screen::Insets in = Screen::insets();
  const float h = static_cast<float>(Screen::height());
  Vec2 shift{(in.left - in.right) / 2 / perRef, 0};
  // Keep the card's top under the top inset and its bottom over the bottom one.
  const float top = r.y, bottom = r.y + r.h;
  if (top < in.top) shift.y -= (in.top - top) / perRef;
  if (bottom > h - in.bottom) shift.y += (bottom - (h - in.bottom)) / perRef;
  card->anchoredPosition = card->anchoredPosition + shift;
}

void NameEntry::Type(const std::string& typed) {
  if (typed.empty()) return;
  if (fresh_) text_.clear();
  fresh_ = false;
  for (size_t i = 0; i < typed.size();) {
    const size_t len = std::max<size_t>(1, names::ValidUtf8Length(std::string_view(typed).substr(i)));
    if (Characters(text_) >= names::kMaxNameChars) {
      message_ = names::Describe(names::NameFault::kTooLong);
      fault_ = true;
      return;
    }
    text_.append(typed, i, len);
    i += len;
  }
  message_.clear();
  fault_ = false;
}

void NameEntry::Backspace() {
  if (fresh_) text_.clear();
  fresh_ = false;
  while (!text_.empty()) {
    const bool lead = (static_cast<unsigned char>(text_.back()) & 0xC0) != 0x80;
    text_.pop_back();
    if (lead) break;
  }
  message_.clear();
  fault_ = false;
}

void NameEntry::Save() {
  if (!showing() || busy_) return;
  const std::string name = TrimSpaces(text_);
  const names::NameFault fault = names::CheckName(name);
  if (fault != names::NameFault::kNone) {
    message_ = names::Describe(fault);
    fault_ = true;
    onPage_ = false;  // the page hid its input with the answer: up again, with the reason on the card
    ShowOnPage();
    Refresh();
    return;
  }
  busy_ = true;
  message_ = "Saving...";
  fault_ = false;
  Refresh();
  Games::Rename(name, [this, name](bool saved, const std::string& why) {
    if (!showing() || !busy_) return;
    busy_ = false;
    ++saves_;
    if (!why.empty()) Log("Games: " + why);
    if (saved) {
      Log("Games: the player's name is now \"" + name + "\".");
      Close();
      return;
    }
    message_ = why;
    fault_ = true;
    onPage_ = false;
    ShowOnPage();
    Refresh();
  });
}

void NameEntry::BeginFrame() {
  overlay_.BeginFrame();  // takes the back key: cancel
  if (!showing()) return;
  // Before the behaviours: the game never sees the keys typed into the entry.
  if (Input::ConsumeKeyDown(kKeyClearText)) {
    // The page's answer: its whole text, then Enter. Nothing is cut here: a
    // name too long is refused with the reason, never saved shortened.
    text_ = Input::TypedText();
    fresh_ = false;
    while (Input::ConsumeKeyDown(kKeyBackspace)) {}
    if (Input::ConsumeKeyDown(kKeyEnter)) Save();
    return;
  }
  const bool enter = Input::ConsumeKeyDown(kKeyEnter);
  int backspaces = 0;
  while (Input::ConsumeKeyDown(kKeyBackspace)) ++backspaces;
  if (onPage_) return;  // the page's input has the keyboard: only its answer counts
  Type(Input::TypedText());
  for (int k = 0; k < backspaces; ++k) Backspace();
  if (enter) Save();
}

void NameEntry::EndFrame() {
  overlay_.EndFrame();
  if (!showing()) return;
  caretClock_ += World::Current().time().unscaledDeltaTime;
  PlaceCard();
  if (onPage_) ShowOnPage();  // follows a resize or a turn of the phone
  Refresh();
}

void NameEntry::Refresh() {
  if (Label* t = textLabel_.get()) {
    // On the page, its own input shows the text; here the card's field does,
    // with what an input method is still composing and a blinking caret.
    const bool caret = !fresh_ && static_cast<int>(caretClock_ * 2) % 2 == 0;
    t->text = onPage_ ? "" : text_ + Input::Composition() + (caret ? "|" : "");
    t->color = fresh_ ? kDim : kPale;
  }
  if (Label* m = messageLabel_.get()) {
    m->text = message_;
    m->color = fault_ ? kWarn : kDim;
  }
}

}  // namespace eng
