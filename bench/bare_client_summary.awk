# The tables of bench/bare_client_compare.sh, from its records (one line per program, setting
# and round: outputs wallpaper program round seconds frames cpu-ticks sway-ticks start-up-s
# private-kB own-kB).
#   awk -v hz=100 -v order="ours bare-gl ..." -f bench/bare_client_summary.awk RECORDS
# Frames/s, CPU per frame and sway's CPU are pooled over the rounds, start-up and memory are
# medians; each ratio to bare-gl is followed by the range of the rounds' own ratios.

function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}

{
    key = $1 SUBSEP $2 SUBSEP $3
    seen[key] = 1
    rounds[$4] = 1
    secs[key] += $5; frames[key] += $6; cpu[key] += $7 / hz; sway[key] += $8 / hz
    startList[key] = startList[key] " " $9; memList[key] = memList[key] " " $10 / 1024
    ownList[key] = ownList[key] " " $11 / 1024
    byRound[1, key, $4] = $6 / $5 / $1
    byRound[2, key, $4] = $6 > 0 ? 1000 * $7 / hz / $6 : 0
    byRound[3, key, $4] = $8 / hz / $5
    byRound[4, key, $4] = $9
    byRound[5, key, $4] = $10 / 1024
    byRound[6, key, $4] = $11 / 1024
}

# ratio(F, KEY, BASE): the ratio of the pooled figures, then the lowest and highest of the rounds'.
function ratio(f, key, base,   r, lo, hi, x) {
    lo = hi = ""
    for (r in rounds) {
        if (!((f, key, r) in byRound) || byRound[f, base, r] == 0) continue
        x = byRound[f, key, r] / byRound[f, base, r]
        if (lo == "" || x < lo) lo = x
        if (hi == "" || x > hi) hi = x
    }
    return sprintf("%.3f (%.2f–%.2f)", value[f, base] > 0 ? value[f, key] / value[f, base] : 0, lo, hi)
}

END {
    n = split(order, name, " ")
    split("1 solid,1 bubbles,2 solid,2 bubbles", setting, ",")
    split("frames/s,CPU per frame,sway CPU,start-up,private memory,w/o clean file pages", figure, ",")
    print "| outputs | wallpaper | program | frames/s per output | CPU ms/frame | CPU cores | sway cores | start-up s | private MiB | w/o clean file pages MiB |"
    print "|---|---|---|---|---|---|---|---|---|---|"
    for (s = 1; s <= 4; s++) {
        split(setting[s], part, " ")
        for (p = 1; p <= n; p++) {
            key = part[1] SUBSEP part[2] SUBSEP name[p]
            if (!(key in seen)) continue
            value[1, key] = frames[key] / secs[key] / part[1]
            value[2, key] = frames[key] > 0 ? 1000 * cpu[key] / frames[key] : 0
            value[3, key] = sway[key] / secs[key]
            value[4, key] = median(startList[key])
            value[5, key] = median(memList[key])
            value[6, key] = median(ownList[key])
            printf "| %s | %s | %s | %.1f | %.2f | %.3f | %.4f | %.3f | %.1f | %.1f |\n", part[1], part[2], name[p],
                value[1, key], value[2, key], cpu[key] / secs[key], value[3, key], value[4, key], value[5, key],
                value[6, key]
        }
    }
    print ""
    print "Ratios to bare-gl in the same run, and in brackets the range of the rounds' own ratios:"
    print ""
    print "| program | figure | 1 output, solid | 1 output, bubbles | 2 outputs, solid | 2 outputs, bubbles |"
    print "|---|---|---|---|---|---|"
    for (p = 1; p <= n; p++) {
        if (name[p] == "bare-gl") continue
        for (f = 1; f <= 6; f++) {
            line = "| " name[p] " | " figure[f] " |"
            for (s = 1; s <= 4; s++) {
                split(setting[s], part, " ")
                line = line " " ratio(f, part[1] SUBSEP part[2] SUBSEP name[p], part[1] SUBSEP part[2] SUBSEP "bare-gl") " |"
            }
            print line
        }
    }
    # Frames/s of ours against each peer, the goal's other yardstick.
    for (p = 1; p <= n; p++) {
        if (name[p] == "ours" || name[p] ~ /^bare-/) continue
        line = "| ours / " name[p] " | frames/s |"
        for (s = 1; s <= 4; s++) {
            split(setting[s], part, " ")
            line = line " " ratio(1, part[1] SUBSEP part[2] SUBSEP "ours", part[1] SUBSEP part[2] SUBSEP name[p]) " |"
        }
        print line
    }
}
