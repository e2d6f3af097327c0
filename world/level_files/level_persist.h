#pragma once

#include "script/persist_codec.h"

#include <string>

class qoBitStream;
class qo_scene;

// The scripts' persisted level object inside level files, checkpoints and summaries. Unlike the bare
// codec, these always write a record list (only its end tag when the script has no such object) and
// always read one (dropping the records when it has none), so what follows in the stream stays in step
// whatever the scripts declare.
void WriteLevelPersist(const PersistContext& context, qoBitStream& writer, const std::string& globalName);
void ReadLevelPersist(const PersistContext& context, qoBitStream& reader, const std::string& globalName);

// The codec's view of the scene's script host (empty without one: records are then only stepped over).
PersistContext LevelPersistContext(const qo_scene& scene);
