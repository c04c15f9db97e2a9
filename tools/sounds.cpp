#include "sounds.h"

#include <algorithm>
#include <cmath>

namespace {

const int RATE = 22050;            // samples per second of every sound
const double PI = 3.14159265358979323846;

// Small deterministic noise source (xorshift), so every run makes the same sounds.
struct NoiseSource {
    uint32_t state; // generator state, never 0
    explicit NoiseSource(uint32_t seed) : state(seed) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); } // [0, 1)
    double white() { return uniform() * 2.0 - 1.0; }                 // [-1, 1)
};

// One-pole low-pass filter; cut-off in Hz.
struct LowPass {
    double a = 0, y = 0; // smoothing factor, last output
    explicit LowPass(double cutoff) : a(1.0 - std::exp(-2.0 * PI * cutoff / RATE)) {}
    double operator()(double x) { y += a * (x - y); return y; }
};

// Scales a signal so its largest magnitude is peak (of full scale) and
// turns it into 16-bit samples.
std::vector<int16_t> to_samples(const std::vector<double>& signal, double peak) {
    double largest = 0;
    for (double v : signal) largest = std::max(largest, std::fabs(v));
    double scale = largest > 0 ? peak * 32767.0 / largest : 0;
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); i++) {
        long v = std::lround(signal[i] * scale);
        out[i] = static_cast<int16_t>(std::clamp(v, -32767L, 32767L));
    }
    return out;
}

// Heavy explosion: a deep falling thump, a roar of low noise and a crackle
// of sparse pops that thins out over two seconds.
Sound make_crash() {
    NoiseSource noise(0xC7A5D001u);
    const int n = RATE * 2;
    std::vector<double> s(n);
    LowPass roar1(500), roar2(500), body(140);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = double(i) / RATE;
        double w = noise.white();
        double attack = std::min(1.0, t / 0.004);
        double roar = roar2(roar1(w)) * 3.2 * std::exp(-t / 0.55) * attack;
        double rumble = body(w) * 6.0 * std::exp(-t / 0.9) * attack;
        double freq = 38.0 + 70.0 * std::exp(-t / 0.12);
        phase += 2.0 * PI * freq / RATE;
        double thump = std::sin(phase) * 0.9 * std::exp(-t / 0.25) * attack;
        double crackle = 0;
        if (noise.uniform() < 0.004 * std::exp(-t / 0.7)) crackle = noise.white() * 2.0;
        s[i] = roar + rumble + thump + crackle * std::exp(-t / 1.2);
    }
    // Let crackle pops ring a little instead of being single-sample spikes.
    LowPass soften(6000);
    for (double& v : s) v = soften(v);
    // Fade the last tenth of a second to silence.
    for (int i = n - RATE / 10; i < n; i++) s[i] *= double(n - i) / (RATE / 10);
    return Sound{"crash", RATE, to_samples(s, 0.92)};
}

// Metallic clank: a few inharmonic partials ringing down after a sharp click.
Sound make_hit() {
    NoiseSource noise(0x417C1A4Bu);
    const int n = RATE * 35 / 100;
    const double partials[][3] = {  // frequency Hz, amplitude, decay s
        {612, 1.0, 0.11}, {1377, 0.7, 0.08}, {2193, 0.55, 0.06}, {3411, 0.35, 0.04}, {4870, 0.2, 0.03}};
    std::vector<double> s(n);
    for (int i = 0; i < n; i++) {
        double t = double(i) / RATE;
        double v = 0;
        for (const auto& p : partials) v += p[1] * std::sin(2.0 * PI * p[0] * t) * std::exp(-t / p[2]);
        double click = t < 0.004 ? noise.white() * 1.6 * (1.0 - t / 0.004) : 0;
        s[i] = v * std::min(1.0, t / 0.0005) + click;
    }
    return Sound{"hit", RATE, to_samples(s, 0.85)};
}

// Gun shot: a bright burst of high noise over a short low thump.
Sound make_shot() {
    NoiseSource noise(0x5407BEEFu);
    const int n = RATE * 12 / 100;
    std::vector<double> s(n);
    LowPass low(1800), crack(9000);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = double(i) / RATE;
        double w = crack(noise.white());
        double bright = (w - low(w)) * 2.4 * std::exp(-t / 0.018);
        double freq = 55.0 + 110.0 * std::exp(-t / 0.02);
        phase += 2.0 * PI * freq / RATE;
        double thump = std::sin(phase) * std::exp(-t / 0.035);
        double attack = std::min(1.0, t / 0.0008);
        s[i] = (bright + thump) * attack * (i > n - 200 ? double(n - i) / 200 : 1.0);
    }
    return Sound{"shot", RATE, to_samples(s, 0.88)};
}

// Engine loop: a turbine tone with harmonics and a whine, under a rotor chop
// of 14 beats a second. The loop lasts exactly 2 s: 28 chop periods and a
// whole number of periods of every tone (all whole hertz), and its noise is
// filtered circularly, so the end runs on into the start without a click.
Sound make_engine() {
    NoiseSource noise(0xE9619E01u);
    const int n = RATE * 2;
    const double chop = 14.0;                              // rotor beats per second
    const double tones[][2] = {{62, 1.0}, {124, 0.6}, {186, 0.35}, {248, 0.2}, {310, 0.12}, {1240, 0.05}};
    std::vector<double> hiss(n);
    for (double& v : hiss) v = noise.white();
    // Run the filters round the loop twice and keep the second pass: the
    // filter state at the start then equals the state at the end.
    LowPass lp(320), lp2(320);
    std::vector<double> whoosh(n);
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < n; i++) whoosh[i] = lp2(lp(hiss[i]));
    std::vector<double> s(n);
    for (int i = 0; i < n; i++) {
        double t = double(i) / RATE;
        double tone = 0;
        for (const auto& p : tones) tone += p[1] * std::sin(2.0 * PI * p[0] * t);
        double beat = 0.5 + 0.5 * std::cos(2.0 * PI * chop * t);
        double pulse = beat * beat * beat;
        s[i] = tone * (0.55 + 0.45 * pulse) + whoosh[i] * 9.0 * (0.25 + 0.75 * pulse);
    }
    return Sound{"engine", RATE, to_samples(s, 0.75)};
}

// Rain loop: soft filtered noise with scattered droplet ticks, 2.5 s long;
// the first 0.3 s are cross-faded with the tail made past the end, so the
// loop joins without a seam.
Sound make_rain() {
    NoiseSource noise(0x7A1D2011u);
    const int n = RATE * 5 / 2;
    const int fade = RATE * 3 / 10;
    const int total = n + fade;
    std::vector<double> x(total, 0.0);
    LowPass hi_cut(4200), lo_cut(400);
    for (int i = 0; i < total; i++) {
        double w = hi_cut(noise.white());
        x[i] = (w - lo_cut(w)) * 1.0;
    }
    // Droplets: short decaying pings at random pitches and places.
    for (int d = 0; d < 90; d++) {
        int start = static_cast<int>(noise.uniform() * (total - 600));
        double freq = 1800.0 + noise.uniform() * 3200.0;
        double amp = 0.15 + noise.uniform() * 0.35;
        for (int k = 0; k < 600; k++) {
            double t = double(k) / RATE;
            x[start + k] += amp * std::sin(2.0 * PI * freq * t) * std::exp(-t / 0.006);
        }
    }
    std::vector<double> s(x.begin(), x.begin() + n);
    for (int i = 0; i < fade; i++) {
        double f = (i + 0.5) / fade;  // 0 → 1 across the fade
        s[i] = x[i] * std::sin(0.5 * PI * f) + x[n + i] * std::cos(0.5 * PI * f);
    }
    return Sound{"rain", RATE, to_samples(s, 0.42)};
}

// Thunder: a sharp crack, then a deep rumble that swells, rolls and fades
// over about four seconds.
Sound make_thunder() {
    NoiseSource noise(0x7B0DE12Au);
    const int n = RATE * 9 / 2;
    std::vector<double> s(n);
    LowPass r1(180), r2(180), r3(70), crack_lp(7000), roll(3);
    for (int i = 0; i < n; i++) {
        double t = double(i) / RATE;
        double w = noise.white();
        double c = crack_lp(w);
        double crack = c * 1.4 * std::exp(-t / 0.06) * std::min(1.0, t / 0.001);
        if (t < 0.25 && noise.uniform() < 0.01) crack += noise.white() * 1.2;
        double rumble = r2(r1(w)) * 7.0 + r3(w) * 9.0;
        // Swell to a peak near 0.7 s, then fade out by the end.
        double env = (t < 0.7 ? std::pow(t / 0.7, 1.5) : std::exp(-(t - 0.7) / 1.1)) * (t > 4.0 ? (4.5 - t) / 0.5 : 1.0);
        double rolling = 0.6 + 0.4 * std::tanh(roll(noise.white()) * 60.0);
        s[i] = crack + rumble * env * rolling;
    }
    return Sound{"thunder", RATE, to_samples(s, 0.92)};
}

} // namespace

// Every sound of the game, in datafile order.
std::vector<Sound> synthesize_sounds() {
    return {make_crash(), make_hit(), make_shot(), make_engine(), make_rain(), make_thunder()};
}
