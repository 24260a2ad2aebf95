// The back end for each rendering mode.

#include "platform/render/direct3d_backends.h"
#include "platform/render/opengl_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"

// Maps each renderer type to a newly owned back end: the software back end is built with the
// argument true, OpenGL and both Direct3D types get their own classes, and any other value yields
// nullptr, so callers must check the result.
std::unique_ptr<TRenderBackend> CreateDefaultRenderBackend(TRendererType type) {
    switch (type) {
        case tSoftware:
            return std::make_unique<TSoftwareBackend>(true);
        case tOpenGL:
            return std::make_unique<TOpenGLBackend>();
        case tDirect3D9:
            return std::make_unique<TDirect3D9Backend>();
        case tDirect3D7:
            return std::make_unique<TDirect3D7Backend>();
        default:
            return nullptr;
    }
}
