#pragma once
// The model definitions the light and car tables own: one per record, read
// at table load and deleted with the table.
class ActorDef;
class Plane;

namespace table_model {

// A new static definition read from `folder` under the record's model name
// (which may carry the file's ".SMO"). A missing file leaves it loaded and
// empty, as the definition's own load does.
ActorDef* load(const char* folder, const char* name);
// Deinitialises and frees the definition; null is ignored.
void release(ActorDef* def);
// The definition's main mesh, null when it has none.
Plane* mesh(const ActorDef* def);

}  // namespace table_model

namespace table_model {

// The definition of `folder` + `stem` + ".smo", or of the fallback stem
// when that file is missing; a missing fallback is fatal, naming the file.
ActorDef* load_or_fallback(const char* folder, const char* stem, const char* fallback);

}  // namespace table_model
