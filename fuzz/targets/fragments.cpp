// Vertex shader fragment sources: gathered (preprocessor and parser), added
// to a linker, and linked one fragment at a time and all together.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "lib/content_build.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/fragment_linker.h"

namespace {

// Serves the archive's shared records, and the input itself under "SELF".
class Include final : public ID3DXInclude {
 public:
  // Read from disk on the first gather and kept, because the Include object is static; self and
  // profile are replaced before each gather.
  std::string common, self;
  std::string profile;
  // Lends pointers into the member strings instead of copying, so the strings must not change
  // until D3DXGatherFragments returns. Names must match exactly, case included.
  HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
    const std::string* text = std::string(name) == "COMMON.H"  ? &common
                              : std::string(name) == "PROFILE" ? &profile
                              : std::string(name) == "SELF"    ? &self
                                                               : nullptr;
    // Any other name fails the include, so an input cannot pull in files from disk.
    if (!text) return E_FAIL;
    *data = text->data();
    *bytes = UINT(text->size());
    return D3D_OK;
  }
  // Nothing to free: the text belongs to the strings above.
  HRESULT Close(const void*) override { return D3D_OK; }
};

// Aborts rather than return null, so the result can go straight into the linker's creation.
IDirect3DDevice9* device() {
  IDirect3DDevice9* dev = kvfuzz::offscreen_device();
  if (!dev) std::abort();
  return dev;
}

void gather_and_link(const u8* data, size_t size, int profile);

// Both archives: the version-1 one takes other branches of the sources.
void fragments_run(const u8* data, size_t size) {
  gather_and_link(data, size, 11);
  gather_and_link(data, size, 20);
}

void gather_and_link(const u8* data, size_t size, int profile) {
  static Include include;
  // Profile 11 gives the text "#define VS_PROFILE 11", which a source sees when it includes
  // PROFILE.
  include.profile = "#define VS_PROFILE " + std::to_string(profile) + "\r\n";
  if (include.common.empty())
    include.common = kvtools::read_text_file(kvfuzz::source_path("content/SHADER/vs.frag/COMMON.H"));
  include.self.assign(reinterpret_cast<const char*>(data), size);
  // The null pair ends the list.
  const D3DXMACRO macros[] = {{"MAX_BONE_COUNT", "20"}, {nullptr, nullptr}};
  ID3DXBuffer *fragments = nullptr, *errors = nullptr;
  D3DXGatherFragments(reinterpret_cast<const char*>(data), UINT(size), macros, &include, 0, &fragments, &errors);
  if (errors && std::getenv("KV_FUZZ_VERBOSE"))
    std::fprintf(stderr, "%s\n", static_cast<const char*>(errors->GetBufferPointer()));
  if (errors) errors->Release();
  // A failed gather ends here; the errors buffer is already released by then.
  if (!fragments) return;
  ID3DXFragmentLinker* linker = nullptr;
  D3DXCreateFragmentLinker(device(), 0, &linker);
  if (SUCCEEDED(linker->AddFragments(static_cast<const DWORD*>(fragments->GetBufferPointer())))) {
    kvfuzz::reached();
    std::vector<D3DXHANDLE> all;
    for (UINT i = 0; i < linker->GetNumberOfFragments() && i < 64; ++i)
      all.push_back(linker->GetFragmentHandleByIndex(i));
    // Both targets are tried whatever VS_PROFILE the gather used. With six or more fragments that
    // makes 2 * (6 + 1) = 14 links per gather, 28 per input.
    for (const char* profile : {"vs_1_1", "vs_2_0"}) {
      // The first few alone (each link assembles a shader), then all of them.
      for (size_t i = 0; i < all.size() && i < 6; ++i) {
        ID3DXBuffer *code = nullptr, *messages = nullptr;
        // Results are ignored, since a fragment may not link by itself. Either buffer can stay
        // null, hence the checks before release.
        linker->LinkShader(profile, 0, &all[i], 1, &code, &messages);
        if (code) code->Release();
        if (messages) messages->Release();
      }
      ID3DXBuffer *code = nullptr, *messages = nullptr;
      linker->LinkShader(profile, 0, all.data(), UINT(all.size()), &code, &messages);
      if (code) code->Release();
      if (messages) messages->Release();
    }
  }
  linker->Release();
  fragments->Release();
}

void fragments_seeds(kvfuzz::Seeds& out) { kvfuzz::add_folder_seeds(out, "content/SHADER/vs.frag", false); }

// Initialising this constant registers the target before main runs.
const int fragments_registered = kvfuzz::add_target({"fragments", fragments_run, fragments_seeds, nullptr});

}  // namespace
