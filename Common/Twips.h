#pragma once

// Lengths of the original forms are twips: 1440 to the inch, 15 to a pixel
// on the standard 96-dpi screen the forms were designed for.
namespace Twips {
constexpr int PerPixel = 15;
constexpr int ToPixels(int twips)
{
    return twips >= 0 ? (twips + PerPixel / 2) / PerPixel : -((-twips + PerPixel / 2) / PerPixel);
}
constexpr int FromPixels(int pixels)
{
    return pixels * PerPixel;
}
} // namespace Twips
