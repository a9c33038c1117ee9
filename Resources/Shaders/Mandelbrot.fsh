// Mandelbrot set: smooth escape-time colouring, slow dives into a few regions and back out.
// The camera goes round its four dives ten times and the colours thirteen in the period, so the
// picture repeats every 2 h 20 min.
// @period 8400
// Its glow, rims and bands are sized in the view, not in pixels, so a half-size render upscaled
// is the same picture.
// @lowest-scale 0.5
#ifdef GL_ES
precision highp float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;

#define MAX_PAIRS 64

// One dive (in and back out) lasts DIVE seconds; four targets make the camera period 4*DIVE.
const float PERIOD = 8400.0;
const float DIVE = PERIOD / 40.0;
const float FULL_VIEW = 2.75;           // height of the short side at the widest view
const vec2 HOME = vec2(-0.76, 0.0);
// half width of the edge's glow, in pixels of a 1080-line screen (see ref in main)
const float GLOW_WIDTH = 3.0;

// Every value derived from the uniforms is still evaluated per pixel on llvmpipe, where each
// operation costs about 0.1 ms per 1080p frame and each sin, cos, exp or log about 1.2 ms, so
// the animation terms use these cheap stand-ins.

// 2^x for x in [-5, 0]: a quartic for 2^(x/8), squared three times (relative error < 1e-3)
float exp2Short(float x)
{
    float y = 0.125 * x;
    float e = 1.0 + y * (0.6931472 + y * (0.2402265 + y * (0.0555041 + y * 0.0096181)));
    e *= e; e *= e; e *= e;
    return e;
}

// log2(u) for u in (1, 4], to within 0.008: after a two-step bailout log2|z|^2 lies within two
// octaves above log2(1e4). Only one real log2 is left per pixel (see above for the cost).
float log2Short(float u)
{
    bool hi = u > 2.0;
    float x = u * (hi ? 0.5 : 1.0) - 1.0;
    return (hi ? 1.0 : 0.0) + x * (1.3466 - 0.3466 * x);
}

vec3 palette(float t)
{
    // cyclic blend through five hand-picked stops, eased so each join is C1-continuous; only
    // the two stops around t are blended
    t = fract(t) * 5.0;
    float i = floor(t);
    float u = t - i;
    u = u * u * (3.0 - 2.0 * u);
    vec3 ink = vec3(0.05, 0.07, 0.26), teal = vec3(0.08, 0.46, 0.58), gold = vec3(0.93, 0.74, 0.34);
    vec3 rose = vec3(0.74, 0.24, 0.26), plum = vec3(0.30, 0.10, 0.36);
    vec3 a = i < 0.5 ? ink : i < 1.5 ? teal : i < 2.5 ? gold : i < 3.5 ? rose : plum;
    vec3 b = i < 0.5 ? teal : i < 1.5 ? gold : i < 2.5 ? rose : i < 3.5 ? plum : ink;
    return mix(a, b, u);
}

// zoom target, its deepest scale, and log2 of that over FULL_VIEW
void target(float k, out vec2 p, out float deep, out float depth)
{
    // modest depths: deeper views need far more iterations than the frame budget allows
    if (k < 0.5)      { p = vec2(-0.160, 1.000);  deep = 0.30; depth = -3.196; }  // filaments above the top bulb
    else if (k < 1.5) { p = vec2(-0.745, 0.125);  deep = 0.13; depth = -4.403; }  // seahorse valley
    else if (k < 2.5) { p = vec2(-1.280, 0.070);  deep = 0.25; depth = -3.459; }  // branches off the big disc
    else              { p = vec2(0.330, 0.520);   deep = 0.30; depth = -3.196; }  // a bulb on the cardioid's shoulder
}

void main()
{
    // camera: all time terms are reduced to bounded phases first
    float ph = fract(iTime * (0.25 / DIVE)) * 4.0;
    float k = floor(ph);
    float f = ph - k;
    // depth along one dive: 4 f (1 - f) is within 0.06 of sin(pi f), and its square rises from
    // the widest view like sin^2, with zero slope at both ends, in four operations
    float s = 4.0 * f * (1.0 - f);
    s *= s;
    s = s * s * (3.0 - 2.0 * s);                 // linger a little at both ends
    vec2 tgt; float deep, depth;
    target(k, tgt, deep, depth);
    float scale = FULL_VIEW * exp2Short(depth * s);
    // keep the target at a fixed screen spot while zooming, so it never slides out of view
    vec2 cam = tgt + (HOME - tgt) * ((scale - deep) / (FULL_VIEW - deep));

    float shortSide = max(min(iResolution.x, iResolution.y), 1.0);
    float px = scale / shortSide;                // size of one pixel in the plane
    vec2 m = clamp(iMouse / max(2.0 * center, vec2(1.0)), 0.0, 1.0) - 0.5;
    vec2 p0 = gl_FragCoord.xy - 0.5 * iResolution;
    vec2 c = cam + 0.2 * scale * m + px * p0;

    vec3 inside = vec3(0.012, 0.010, 0.030);
    vec3 col = inside;

    // main cardioid and period-2 disc are interior: skip them outright. card < 0 inside the
    // cardioid; |c + 1| < 1/4 inside the disc
    float X = c.x - 0.25;
    float q = X * X + c.y * c.y;
    float card = q * (q + X) - 0.25 * c.y * c.y;
    vec2 v = c + vec2(1.0, 0.0);
    float vv = dot(v, v);
    bool known = card < 0.0 || vv < 0.0625;

    // continuous iteration count and distance to the set, for points that escape
    float nu = 0.0;
    float de = 0.0;
    float dz2 = 0.0;
    float mult = 0.0;                            // |the product of 2 z over the steps|^2
    bool bounded = true;
    if (!known) {
        float x = c.x, y = c.y, x2 = x * x, y2 = y * y;
        float n = 0.0;
        float dx = 1.0, dy = 0.0, t, r1, r2;
        mult = 1.0;
        // two steps per bailout test: |z|^2 < 1e4 before the pair keeps it below 1e16 after
        for (int i = 0; i < MAX_PAIRS; i++) {
            t = 2.0 * (x * dx - y * dy) + 1.0; dy = 2.0 * (x * dy + y * dx); dx = t;
            y = 2.0 * x * y + c.y; x = x2 - y2 + c.x; x2 = x * x; y2 = y * y;
            r1 = x2 + y2;
            t = 2.0 * (x * dx - y * dy) + 1.0; dy = 2.0 * (x * dy + y * dx); dx = t;
            y = 2.0 * x * y + c.y; x = x2 - y2 + c.x; x2 = x * x; y2 = y * y;
            r2 = x2 + y2;
            mult *= 16.0 * r1 * r2;
            n += 2.0;
            // a second, time-dependent exit here makes llvmpipe run the loop twice as slowly
            if (r2 > 1.0e4) { bounded = false; break; }
        }
        dz2 = dx * dx + dy * dy;
        dz2 = dz2 < 1.0e38 ? dz2 : 1.0e38;       // also catches inf - inf = NaN
        if (!bounded) {
            float l2 = log2(x2 + y2);                              // log2 |z|^2 > log2(1e4)
            float lr = 0.3465736 * l2;                             // log|z|
            nu = n - 0.202 - log2Short(l2 * 0.0752575);           // n + 3.53 - log2(l2), > -0.2
            // distance estimate |z| log|z| / |dz|, as r2 / sqrt(r2 |dz|^2): one reciprocal
            // square root, no division; r2 < 1e16 is scaled down first so the product cannot
            // overflow. A derivative that overflowed means "on the edge".
            float r2 = x2 + y2;
            de = dz2 < 1.0e38 ? lr * r2 * 1.0e-8 * inversesqrt(max(r2 * 1.0e-16 * dz2, 1.0e-30)) : 0.0;
        }
    }

    // Every width below is a share of the view, not a count of pixels, so a smaller render of
    // this picture is the same picture, only sampled more coarsely. ref is the size in the plane
    // of a pixel of a 1080-line screen; the soft shapes are a few of those wide, which a bilinear
    // upscale from half size still reconstructs.
    float ref = scale * (1.0 / 1080.0);
    float iglow = (1.0 / GLOW_WIDTH) / ref;      // one division shared by the widths
    float dr = de * iglow;
    dr *= dr;

    // distance to the edges of the cardioid and the disc, from their implicit forms (card over
    // its gradient; the disc's squared radius over its derivative). Good within a few widths
    // of the edge, which is where it softens them: the known-interior test alone is a hard
    // step that crawls as the view zooms. Deeper inside it lights a faint rim, so the big
    // shapes are not flat black holes. No square roots: only squared distances are needed.
    vec2 gf = vec2(2.0 * X * (q + X) + q * (2.0 * X + 1.0), c.y * (4.0 * q + 2.0 * X - 0.5));
    float dc = card * card / max(dot(gf, gf), 1.0e-12);
    float dd = 2.0 * (vv - 0.0625);
    dd *= dd;
    float d2 = min(dc, dd);                          // squared distance to the nearer edge
    float rim = 1.0;                                 // slow points next to the set: lit rim
    if (known) {
        rim = 1.0 / (1.0 + d2 * 1100.0);             // falls to ~1/2 at 0.03 inside
        rim *= rim;
    }
    float lit = 0.9 / (1.0 + d2 * iglow * iglow);
    // Inside a small copy z settles on a cycle whose multiplier (the product of 2 z over one
    // turn) is below 1 in size and reaches 1 on its edge, so the product over all the steps
    // tells how near the edge a bounded point lies, in a measure that scales with the copy,
    // not with pixels: its root lights a soft rim that meets the outside's glow at the edge,
    // where a hard step between dark inside and lit outside would crawl at every render size.
    // Points that merely ran out of steps next to the filaments come out lit the same way.
    float near = sqrt(min(mult, 1.0));
    lit = known ? lit : max(lit, 0.9 * near);
    col = mix(inside, vec3(0.13, 0.09, 0.27), rim);
    vec3 glow = vec3(1.0, 0.90, 0.72);
    // bands widen with the escape count, close enough to a log for the eye
    float sn = sqrt(max(nu, 1.0));
    // where the bands pass faster than a few widths each (deep in the filaments), they would
    // alias into noise: they take the cycle's mean colour instead. The smooth count's gradient
    // is 1 / (de ln 2), so the bands' rate needs no derivative of the screen.
    float crowd = clamp(ref * 0.9 / (sn * max(de, 1.0e-30)) - 0.5, 0.0, 1.0);
    if (!bounded) {
        float cyc = fract(iTime * (13.0 / PERIOD));
        col = mix(palette(0.6 * sn - cyc), vec3(0.42, 0.32, 0.36), crowd);
        // far field stays dim so the set is the subject and icons stay readable
        col *= mix(0.30, 1.0, smoothstep(1.7, 6.7, sn));
        col = mix(col, glow, 0.9 / (1.0 + dr * (0.8 + 0.2 * dr)));
    } else {
        col = mix(col, glow, lit);
    }

    // tiny dither against 8-bit banding; at pixel centres this walks 0.5, 2.5, 3.5, 1.5 per 2x2
    col += (mod(2.0 * gl_FragCoord.x + 3.0 * gl_FragCoord.y, 4.0) - 2.0) / 765.0;
    gl_FragColor = vec4(col, 1.0);
}
