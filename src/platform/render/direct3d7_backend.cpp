// The Direct3D 7 stand-in.

#include <SDL_opengl.h>

#include "platform/render/direct3d_backends.h"
#include "platform/render/renderer.h"
#include "base/log.h"

// Creates the OpenGL context through the base class, then requires the texture-size check. Either
// failure returns false; the error text is set here only when the caps check fails.
bool TDirect3D7Backend::Create(const TDisplayMode& mode, std::string& error) {
    if (!TOpenGLBackend::Create(mode, error)) {
        Log.LogError("DirectX:Unable to create Device", "InitializeRenderer");
        return false;
    }
    if (!CapsAcceptable("Checking D3D caps:", "D3D caps OK")) {
        error = "texture size below 1024";
        return false;
    }
    return true;
}

void TDirect3D7Backend::LogDeviceCreated() {
    Log.LogStatus("Primary created, bits=32", "InitializeRenderer");
    Log.LogStatus("Backbuffer created, bits=32", "InitializeRenderer");
}

unsigned TDirect3D7Backend::TextureFormat(const TSprite& sprite) const {
    (void)sprite;
    // The sprite is not consulted: low colour mode stores 4 bits a channel, otherwise 8, and
    // render targets keep alpha too.
    return GetRenderState().LowColorMode ? GL_RGBA4 : GL_RGBA8;
}
