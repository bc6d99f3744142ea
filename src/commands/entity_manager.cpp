/*
 * Keeps a registry that maps names, compared without case, to holders, and holders to the entities
 * the manager owns. Every lookup goes through Holder, which creates a holder the first time a name
 * is seen. So getters, setters, subscriptions and Execute never fail on an unknown name; they act
 * on an empty holder instead. SetEntity points a holder at a new entity, tells its handlers, then
 * frees the previous one. The keyboard manager turns hot key identifiers into Execute calls on the
 * same registry.
 */
#include "commands/entity_manager.h"

#include "core/session_log.h"
#include "core/text_util.h"

namespace zv {

// Holders that still point at an entity are only logged; the owning vectors free holders and
// entities either way.
TEntityManager::~TEntityManager() {
  Log("TEntityManager.Destroy: Entity holders left=" + std::to_string(holders_.size()));
  for (auto& h : holders_)
    if (h->entity_)
      Log("TEntityManager.Destroy: Not freed entity=" + h->name_);
}

TEntityHolder& TEntityManager::Holder(std::string_view text) {
  // "Volume(5)" and "Volume" share one holder; with no "(" the find gives npos and the whole text
  // is the name.
  std::string_view name = text.substr(0, text.find('('));
  // The first match is returned, so a name never gets a second holder; only a miss appends one.
  for (auto it = holders_.rbegin(); it != holders_.rend(); ++it)
    if (SameText((*it)->name_, name))
      return **it;
  holders_.push_back(std::make_unique<TEntityHolder>(std::string(name)));
  return *holders_.back();
}

void TEntityManager::Execute(std::string_view text) {
  Log("TEntityManager.Execute(" + std::string(text) + ")");
  TEntityHolder& h = Holder(text);
  std::string arg;
  size_t open = text.find('(');
  // For "Volume(5)" open is 6 and size 9, so the argument starts at 7 with length 9-6-2 = 1,
  // giving "5". The size check keeps "X(" from yielding a negative length.
  if (open != std::string_view::npos && text.size() >= open + 2)
    arg = std::string(text.substr(open + 1, text.size() - open - 2));
  // An empty holder or a list entity does nothing; a basic entity ignores the argument.
  if (auto* b = dynamic_cast<TBasicEntity*>(h.entity_)) {
    if (b->executeAction)
      b->executeAction(h);
  } else if (auto* s = dynamic_cast<TStringEntity*>(h.entity_)) {
    s->text = arg;
    if (s->changeAction)
      s->changeAction(h);
  }
}

// A null entity clears the name: the previous entity is freed and null returned.
TEntity* TEntityManager::SetEntity(std::string_view name, std::unique_ptr<TEntity> entity) {
  TEntityHolder& h = Holder(name);
  TEntity* raw = entity.get();
  if (raw) {
    raw->holder_ = &h;
    entities_.push_back(std::move(entity));
  }
  TEntity* before = h.entity_;
  h.entity_ = raw;
  h.Notify();
  // Erasing only after Notify lets handlers run while the previous entity is still allocated.
  if (before && before != raw)
    std::erase_if(entities_, [before](const std::unique_ptr<TEntity>& e) { return e.get() == before; });
  return raw;
}

// A missing or non-numeric entity reads as 0, and the lookup creates the holder as a side effect.
int64_t TEntityManager::GetNumber(std::string_view name) {
  auto* b = dynamic_cast<TBasicEntity*>(Holder(name).entity_);
  return b ? b->value : 0;
}

void TEntityManager::SetNumber(std::string_view name, int64_t v) {
  TEntityHolder& h = Holder(name);
  if (auto* b = dynamic_cast<TBasicEntity*>(h.entity_)) {
    // The value is stored as given, not kept between minimum and maximum; without a basic entity
    // nothing is told.
    b->value = v;
    h.Notify();
  }
}

std::string TEntityManager::GetText(std::string_view name) {
  auto* s = dynamic_cast<TStringEntity*>(Holder(name).entity_);
  // An empty text is returned when the name has no string entity.
  return s ? s->text : std::string();
}

void TEntityManager::SetText(std::string_view name, const std::string& t) {
  TEntityHolder& h = Holder(name);
  if (auto* s = dynamic_cast<TStringEntity*>(h.entity_)) {
    s->text = t;
    h.Notify();
  }
}

void TEntityManager::Subscribe(std::string_view name, const THandlerKey& key, std::function<void(TEntityHolder&)> fn) {
  TEntityHolder& h = Holder(name);
  h.handlers_.Add(key, std::move(fn));
  // onAdd runs after the handler is already in the list, even when the name has no entity yet.
  if (h.onAdd)
    h.onAdd(h);
}

void TEntityManager::Unsubscribe(std::string_view name, const THandlerKey& key) {
  TEntityHolder& h = Holder(name);
  h.handlers_.Remove(key);
  if (h.onRemove)
    h.onRemove(h);
}

void TEntityManager::PushToQueue(const std::string& text) {
  Log("TEntityManager.PushToQueue(" + text + ")");
  // Empty texts are logged but never queued.
  if (!text.empty())
    queue_.push_back(text);
}

void TEntityManager::NotifyOwner(TEntityHolder& holder) {
  // A holder without an entity is logged and skipped; the owner callback itself is optional.
  if (!holder.entity_) {
    Log("TEntityHolder(" + holder.name_ + ").NotifyOwner - !not(Assigned(Entity))");
    return;
  }
  if (holder.entity_->ownerCallback) {
    Log("TEntityHolder(" + holder.name_ + ").NotifyOwner");
    holder.entity_->ownerCallback(holder);
  }
}

void TKeyboardManager::HotKeyPressed(int id) {
  // Every hot key with this identifier runs, in list order.
  for (const THotKey& k : hotKeys_)
    if (k.id == id)
      entities_.Execute(k.entityText);
}

std::string TKeyboardManager::KeyTextFor(std::string_view menuContext, std::string_view action) const {
  // Searching from the end lets a later entry override an earlier one; "*" skips the context test.
  for (auto it = keyMap_.rbegin(); it != keyMap_.rend(); ++it)
    if (SameText(it->action, action) && (menuContext == "*" || SameText(it->context, menuContext)))
      return it->keyText;
  return {};
}

} // namespace zv
