#pragma once

// One first-order allpass section, H(z) = (a + z^-1) / (1 + a z^-1), in transposed form.
// The processor keeps two chains of eight; only the first numStages of each are in use.
struct AllpassStage
{
    float coefficient = 0.0f;
    float state = 0.0f;
    double sampleRate = 48000.0;
};
