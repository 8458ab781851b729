#pragma once

// The WIC side of the picture loader that its tests share: the decoder's own reduction, which
// MinGW's headers leave out, and the step that hands the loader a decoded frame.

#include <windows.h>
// After windows.h, which it needs.
#include <wincodec.h>

MIDL_INTERFACE("3b16811b-6a43-4ec9-b713-3d5a0c13b940")
IWICBitmapSourceTransform : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT size, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT * width, UINT * height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID * format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL * supported) = 0;
};
__CRT_UUID_DECL(IWICBitmapSourceTransform, 0x3b16811b, 0x6a43, 0x4ec9, 0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40)

namespace tikora::forms {

// Where the loader's frames come from: the first frame of the decoder WIC opened, and whether
// JPEG frames reduce the picture while decoding it (IWICBitmapSourceTransform). The program
// takes the system's decoders as they are; a test puts a frame with other abilities in front
// of them, as Windows' JPEG decoder has them and Wine's has not.
class FrameSource {
public:
    FrameSource() = default;
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;
    virtual ~FrameSource() = default;

    // Asked before a JPEG is opened: a decoder that cannot reduce may keep the whole picture
    // from the moment it opens it, so the picture is then counted first.
    virtual bool jpegReduces(IWICImagingFactory& factory);
    virtual HRESULT firstFrame(IWICBitmapDecoder& decoder, IWICBitmapFrameDecode** frame);
};

} // namespace tikora::forms
