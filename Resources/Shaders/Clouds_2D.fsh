// Clouds 2D: a calm daytime sky with soft flat clouds that drift and slowly change shape.
// Two octaves of value noise make the field, the fine one turned against the broad one.
// They drift at different, slowly varying speeds, so the forms keep reshaping as they travel.
// This is the light wallpaper of the set: every line below is counted on CPU rasterisers.
// The picture repeats every five hours, one full swing of the wind.
// @period 18000
// It looks as it does at full size down to this render scale (bench/scale_quality.sh).
// @lowest-scale 0.4
#ifdef GL_ES
precision mediump float;
#endif

uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

// Value noise. The lattice hash is one square and one fract (sin() is slow on CPU
// rasterisers); the ids stay in the low thousands, where the square keeps its precision.
float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    // Corner ids stay exact integers until the hash: a corner shared by two cells must hash
    // identically in both, or a value near a whole number flips and leaves a seam.
    vec4 q = ((i.x + i.y * 57.0) + vec4(0.0, 1.0, 57.0, 58.0)) * 0.05742 + 0.22779;
    q = fract(q * q);
    vec2 r = mix(q.xz, q.yw, f.x);
    return mix(r.x, r.y, f.y);
}

// Wind that sways back and forth between 0 and 1 over `halfPeriod` seconds each way,
// easing to a stop at each turn; `phase` starts it mid-swing so nothing waits at a turn
// when the wallpaper is first selected. Bounded, so it never loses precision as iTime
// grows. One swing serves both octaves (it is costly per pixel here); they travel different
// distances on it, so they slide over each other and the forms keep changing.
float sway(float halfPeriod, float phase)
{
    float x = abs(fract(iTime * (0.5 / halfPeriod) + phase) * 2.0 - 1.0);
    return x * x * (3.0 - 2.0 * x);
}

void main()
{
    // Design points are always 320 high, so this is height-normalised (no stretching at any
    // aspect) and costs no division.
    vec2 uv = (v_position.xy - center) * (1.0 / 320.0);

    // The pointer slides the sun a little sideways (sideways only: each extra term is
    // measurable here); by default it sits high on the right.
    vec2 ds = uv - vec2(0.42 + (iMouse.x - center.x) * (0.25 / 320.0), 0.36);
    float glow = max(1.0 - dot(ds, ds) * 1.6, 0.0);
    glow *= glow;

    // Sky: deeper blue overhead, paler towards the lower edge, warm haze around the sun.
    vec3 sky = vec3(0.47, 0.65, 0.87) + vec3(-0.45, -0.33, -0.12) * uv.y
             + vec3(0.34, 0.28, 0.16) * glow;

    // Cloud field, stretched sideways so it reads as a layer seen from below. The broad
    // octave travels 60 cells in each two and a half hour swing, the fine one 150, so the
    // forms keep reshaping as the two slide over each other.
    vec2 p = vec2(uv.x * 2.6, uv.y * 4.4) + vec2(7.0, 9.0);
    float wind = sway(9000.0, 0.27);
    float broad = noise(p + vec2(wind * 60.0, 0.0));
    // The fine octave is turned against the broad one so their lattices never line up; it
    // does not depend on the broad lookup, so the CPU can work on both at once.
    float fine = noise(vec2(p.x * 1.8 - p.y * 1.0, p.x * 1.0 + p.y * 2.2)
                       + vec2(wind * 150.0, 3.7));
    float d = broad * 0.6 + fine * 0.4;

    float a = clamp(d * 4.4 - 2.2, 0.0, 1.0);
    a = a * a * (2.88 - 1.92 * a);   // eased, and never quite opaque

    // Sunlit white, with a cool grey where the cloud is thick and towards its lower side.
    float shade = clamp(d * 1.3 - uv.y * 0.35 - 0.64, 0.0, 1.0);
    vec3 cloud = vec3(1.0, 0.99, 0.97) - vec3(0.32, 0.27, 0.17) * shade;

    vec3 col = sky + (cloud - sky) * a;

    // Dither against banding in the long gradients.
    // (Design points step by 320/height per pixel; these weights keep neighbours apart at any
    // size, and reading them is cheaper here than gl_FragCoord.)
    col += (fract(dot(v_position.xy, vec2(2.7548777, 1.5698403))) - 0.5) * (1.0 / 255.0);
    gl_FragColor = vec4(col, 1.0);
}
