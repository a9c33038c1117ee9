// Colourful Bubbles: iridescent soap bubbles drifting up and to the right through a dark room,
// with out-of-focus discs of colour behind them.
//
// Cell layout as in Solid Bubbles: one bubble per cell, kept inside its cell, so a pixel
// reads one cell per layer and nothing is cut at cell borders. Columns drift at slightly
// different whole-number speeds (repeats per period) and the cell hash is exact and repeats
// every N rows, so time only enters as a phase in [0,1).
//
// The soap film's colour is one function of its optical thickness. Each layer only reports
// how bright its film is and how thick; the nearest film wins where bubbles overlap, and the
// interference colour is worked out once per pixel at the end. llvmpipe pays for every
// operation at every pixel, whatever the branches say, so there are two layers: the back one
// mixes small bubbles with defocused discs, which reads as a third depth at no extra cost.
//
// The picture repeats every 3000 s; the wallpaper hands the shader its clock modulo that.
// @period 3000
// It looks as it does at full size down to this render scale (bench/scale_quality.sh).
// @lowest-scale 0.4

#ifdef GL_ES
precision highp float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;

// A hump of period 1: 0 at whole t, 1/4 halfway; one parabola, cheaper than cos.
vec3 hump3(vec3 t)
{
    vec3 c = fract(t);
    return c - c * c;
}

// One layer; adds to film brightness (f.x), the film thickness seen (f.y, nearest wins) and
// white highlight (f.z).
// S: cell size in view units. kMin: speed of the slowest column in repeats of N rows per
// period (columns run kMin..kMin+3). K: hash weights (dyadic, the row weight a multiple of
// 1/N, so the hash is exact and repeats every N rows). empty: share of empty cells.
// rMin, rMax: bubble radii in cells. edge: cells per two edge widths (1 px).
// pad: how far past its radius the softest edge in the layer reaches, 1 / (4 edge) at the
// smallest edge it gets from 480x320 up. film, fill, gloss, back: strength of the film, its
// share inside the rim, the main and the second highlight. sw: sway in cells. stir, swirl:
// depth and phase of the film's slow swirl. disc: share of cells holding a defocused disc
// instead, of radius rD, edge edgeD and reach padD.
void layer(vec2 uv, float ph, float S, float N, float kMin, vec2 K, float empty, float rMin,
           float rMax, float edge, float pad, float film, float fill, float gloss, float back,
           float sw, float stir, float swirl, float disc, float rD, float edgeD, float padD,
           inout vec3 f)
{
    vec2 p = uv * (1.0 / S);
    float cx = floor(p.x);
    float k = kMin + cx - 4.0 * floor(p.x * 0.25);
    float rise = (k * ph + cx * 0.381966) * N;
    float yc = p.y - rise;
    float cy = floor(yc);
    float a = fract(cx * K.x + cy * K.y);
    float h = fract(a * (a * 211.37 + 97.13));
    float hue = fract(h * 7.31);
    // Layer parameters are constants, so the unused parts fold away for each layer.
    float dd = disc > 0.0 ? step(1.0 - disc, fract(h * 5.73)) : 0.0;

    // The centre keeps clear of the cell border by this bubble's radius (rm bounds it, see
    // below), its sway and its soft edge; small bubbles roam more of the cell.
    float rm = mix(max(rMin + (h - empty) * ((rMax - rMin) / (1.0 - empty)), rMin), rD, dd);
    float m = rm + sw + mix(pad, padD, dd);
    // From h, not a: a steps by a fixed amount from row to row, which would line bubbles up.
    float ox = fract(h * 41.73);
    // The sway follows the cell's height on screen, cy + rise, so it plays out as the bubble
    // rises and stays continuous when the phase wraps.
    float t = fract((cy + rise) * 0.5 + cx * 0.29) * 2.0 - 1.0;
    float sway = sw > 0.0 ? sw * 4.0 * (t - t * abs(t)) : 0.0;
    vec2 v = vec2(p.x - cx - m - ox * (1.0 - 2.0 * m) - sway,
                  yc - cy - m - a * (1.0 - 2.0 * m));

    // Radius 1/ir: ir is linear in h over visible bubbles and steep over empty cells; the
    // chord rm bounds the radius from above and sets the edge width.
    float ir = max((empty - h) * 90000.0 + 1.0 / rMin,
                   mix(1.0 / rMin - (h - empty) * ((1.0 / rMin - 1.0 / rMax) / (1.0 - empty)),
                       1.0 / rD, dd));
    vec2 n = v * ir;
    float q2 = dot(n, n);
    // (1 - q^2) r / 2 is the distance inside the rim near the edge: no sqrt needed.
    float cov = clamp((1.0 - q2) * (rm * mix(edge, edgeD, dd)) + 0.5, 0.0, 1.0);
    float qc = min(q2, 1.0);
    float q4 = qc * qc;

    // Film: reflects more towards the rim; thinner at the top where it drains, thinner
    // still towards the rim as the view grazes it, and stirred by a slow swirl. Visible
    // bubbles all have h above empty, so the tint comes from a scramble of h.
    float sv = stir > 0.0 ? fract(n.x * 1.1 + n.y * 0.7 + q2 * 0.9 + swirl + h * 3.0) * 2.0 - 1.0 : 0.0;
    float thick = hue * 1.3 + 0.3 - 0.22 * n.y - 0.30 * qc + stir * (sv - sv * abs(sv));
    // Window reflection up-left, lying along the rim, and a fainter one down-right.
    float hi = max(1.0 - (17.0 * q2 - 22.0 * n.x * n.y + 21.72 * n.x - 21.96 * n.y + 8.5188), 0.0);
    float lo = back > 0.0 ? max(1.0 - 16.0 * (q2 - 1.12 * n.x + 1.12 * n.y + 0.6272), 0.0) : 0.0;

    float rim = fill + (1.0 - fill) * q4 * (0.4 + 0.6 * q4);
    f.x += cov * mix(film * rim, 0.18, dd);
    // The thickness switches well inside the anti-aliased edge, so the edge pixels get the
    // bubble's own colour rather than an in-between one.
    f.y += (thick - f.y) * min(cov * 3.0, 1.0);
    f.z += cov * (1.0 - dd) * (gloss * (hi * hi + 0.25 * q4 * q4) + back * lo * lo);
}

void main()
{
    vec2 res = max(iResolution, vec2(1.0));
    float unit = min(res.x, res.y);
    vec2 uv = (gl_FragCoord.xy - 0.5 * res) * (1.0 / unit);
    // The whole field drifts a little to the right as it rises.
    vec2 dr = vec2(uv.x * 0.966 - uv.y * 0.259, uv.x * 0.259 + uv.y * 0.966);

    // A press or drag stirs the film near the pointer (design points, height 320).
    vec2 lp = gl_FragCoord.xy * (1.0 / res.y) - iMouse * (1.0 / 320.0);
    float lit = max(1.0 - dot(lp, lp) * 4.0, 0.0);
    lit *= lit;

    // Every motion repeats a whole number of times per 3000 s.
    float ph = fract(iTime * (1.0 / 3000.0));
    float px = unit * 0.5;

    vec3 f = vec3(0.0, 0.8, 0.0);
    layer(dr, ph, 0.18, 16.0, 9.0, vec2(0.585693359375, 0.3125), 0.36, 0.15, 0.30,
          min(0.18 * px, 12.0), 0.021, 0.75, 0.16, 0.55, 0.0, 0.0, 0.0, 0.0,
          0.5, 0.18, min(0.18 * px, 2.2), 0.114, f);
    layer(dr, ph, 0.36, 16.0, 9.0, vec2(0.835693359375, 0.6875), 0.68, 0.17, 0.32,
          0.36 * px, 0.01, 1.0, 0.16, 1.0, 0.35, 0.04, 0.30, ph * 90.0,
          0.0, 0.2, 1.0, 0.0, f);

    // Interference colour of the film: each channel goes round at its own rate with the
    // thickness (red slowest, blue fastest), as the wavelengths do.
    vec3 irid = 0.16 + 2.88 * hump3(vec3(1.0, 1.16, 1.34) * (f.y + 0.3 * lit) + vec3(0.25, 0.37, 0.55));

    // The room: near black with a soft violet glow behind.
    vec2 g = uv - vec2(0.25, 0.2);
    float wl = max(1.0 - dot(g, g) * 0.6, 0.0);
    vec3 room = vec3(0.014, 0.010, 0.022) + vec3(0.075, 0.045, 0.13) * (wl * wl);

    float d = (fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403))) - 0.5) * (1.0 / 255.0);
    vec3 col = room + irid * f.x + vec3(f.z + d);
    gl_FragColor = vec4(col, 1.0);
}
