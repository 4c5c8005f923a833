// tinygltf's implementation, built into the game with RapidJSON as its JSON reader instead of
// linking Debian's libtinygltf, which reads through nlohmann-json at several times the cost
// (reading the garage's six vehicle models was a third of the instructions from start to the
// main menu). Pictures are never decoded or encoded here (ModelCache keeps them as they are), so
// rl_engine builds without stb_image (TINYGLTF_NO_STB_IMAGE*, set for every file of it that
// includes tiny_gltf.h). The model generator in tools/ keeps Debian's library.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_USE_RAPIDJSON
#define TINYGLTF_USE_RAPIDJSON_CRTALLOCATOR
#include <tiny_gltf.h>
