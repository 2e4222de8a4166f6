#!/usr/bin/env bash
# Prints SQL for a large hospital, to be piped into the mariadb client after
# db/schema.sql (scripts/db load NAME scale [WARDS]):
#
#   db/scale.sh [WARDS]    (40 by default; ward codes "01".."99", then "100" on)
#
#   40 wards with 50 admitted patients each (2,000), 200,000 discharged admissions
#   over three years, 120,000 patients, and 642,000 diet orders (21 per admitted
#   patient, 3 per discharged admission).
#
# The lookup tables (meals, weekdays, diet items, users, opdconfig, sys_var, rights,
# insurance rights, doctors, ...) are the demo hospital's, copied from db/demo.sql.
# The bulk rows are made by the server itself from its sequence tables (seq_1_to_N),
# so the script prints a few kilobytes and the load takes about a minute.
# Everything is derived from the sequence numbers: two loads give the same data.
set -euo pipefail
DIR="$(cd "$(dirname "$0")" && pwd)"

cat <<'SQL'
SET NAMES utf8mb4;
SET SESSION unique_checks = 0;
SET SESSION foreign_key_checks = 0;
SQL

# Shared lookup tables of the demo hospital.
sed -n '/^-- BEGIN SHARED LOOKUPS/,/^-- END SHARED LOOKUPS/p' "$DIR/demo.sql"
echo "COMMIT;"
echo "SET autocommit = 1;"

# The hospital's wards, the bulk rows' one parameter (scripts/db load NAME scale WARDS).
# Each ward has 50 admitted patients; the discharged admissions stay 200,000.
WARDS="${1:-40}"
case "$WARDS" in ''|*[!0-9]*) echo "scale.sh: the number of wards must be a number" >&2; exit 2 ;; esac
if [ "$WARDS" -lt 1 ] || [ "$WARDS" -gt 999 ]; then
  echo "scale.sh: between 1 and 999 wards" >&2; exit 2
fi
ADMITTED=$((WARDS * 50))
# A ward's code: "01".."99", then "100" on.
CODE="LPAD(\\1, 2, '0')"
[ "$WARDS" -gt 99 ] && CODE="IF(\\1 < 100, LPAD(\\1, 2, '0'), CAST(\\1 AS CHAR))"

sed -e "s/@CODE{\\([^}]*\\)}@/$CODE/g" -e "s/@WARDS@/$WARDS/g" -e "s/@ADMITTED@/$ADMITTED/g" \
    -e "s/@PATIENTS@/$((118000 + ADMITTED))/g" -e "s/@LAST_AN@/$((200000 + ADMITTED))/g" <<'SQL'
-- Wards "01".."40" (or as many as asked): eight kinds of ward, numbered
-- ("หอผู้ป่วยศัลยกรรมชาย 2").
INSERT INTO ward (ward, name, bedcount)
SELECT @CODE{seq}@,
       CONCAT(ELT(1 + (seq - 1) % 8, 'หอผู้ป่วยอายุรกรรมชาย', 'หอผู้ป่วยอายุรกรรมหญิง',
                  'หอผู้ป่วยศัลยกรรมชาย', 'หอผู้ป่วยศัลยกรรมหญิง', 'หอผู้ป่วยกุมารเวชกรรม',
                  'หอผู้ป่วยสูติ-นรีเวชกรรม', 'หอผู้ป่วยออร์โธปิดิกส์', 'หอผู้ป่วยพิเศษ'),
              ' ', 1 + (seq - 1) DIV 8),
       60
FROM seq_1_to_@WARDS@;

INSERT INTO roomno (roomno, name, ward, bedtype)
SELECT CONCAT(w.ward, r.code), r.name, w.ward, r.bedtype
FROM ward w
JOIN (SELECT '01' AS code, 'ห้องรวมสามัญ' AS name, '1' AS bedtype
      UNION ALL SELECT '02', 'ห้องพิเศษเดี่ยว', '2'
      UNION ALL SELECT '03', 'ห้องผู้ป่วยหนัก', '3') r;

-- Patients: HN "0000001".."0120000"; the last 2,000 (50 a ward) are the admitted ones.
-- Citizen numbers carry a valid check digit.
INSERT INTO patient (hn, pname, fname, lname, sex, birthday, cid, fathername, mathername,
                     addrpart, road, moopart, tmbpart, amppart, chwpart, admit)
SELECT p.hn,
       CASE WHEN p.sex = '1' THEN IF(p.age < 15, 'ด.ช.', 'นาย')
            ELSE IF(p.age < 15, 'ด.ญ.', IF(p.seq % 3 = 0, 'นางสาว', 'นาง')) END,
       IF(p.sex = '1',
          ELT(1 + p.seq % 18, 'สมชาย', 'สมศักดิ์', 'ประเสริฐ', 'วิชัย', 'สุรชัย', 'ธนากร', 'อนุชา',
              'กิตติพงษ์', 'ชัยวัฒน์', 'บุญมี', 'สมบัติ', 'ณัฐพล', 'วีระพงษ์', 'มานพ', 'เกรียงไกร',
              'ทองคำ', 'จักรพันธ์', 'พิชิต'),
          ELT(1 + p.seq % 18, 'สมหญิง', 'มาลี', 'วันเพ็ญ', 'สุดารัตน์', 'กัลยา', 'นงลักษณ์', 'พรทิพย์',
              'อรุณี', 'จันทร์เพ็ญ', 'ศิริพร', 'บุษบา', 'ปราณี', 'รัตนา', 'สุภาพร', 'กาญจนา', 'ดวงใจ',
              'ลำดวน', 'บัวผัน')),
       p.lname,
       p.sex,
       DATE '2021-01-01' - INTERVAL p.age YEAR - INTERVAL (p.seq * 37) % 365 DAY,
       CONCAT(p.cid12, (11 - (
             13 * SUBSTRING(p.cid12, 1, 1) + 12 * SUBSTRING(p.cid12, 2, 1)
           + 11 * SUBSTRING(p.cid12, 3, 1) + 10 * SUBSTRING(p.cid12, 4, 1)
           +  9 * SUBSTRING(p.cid12, 5, 1) +  8 * SUBSTRING(p.cid12, 6, 1)
           +  7 * SUBSTRING(p.cid12, 7, 1) +  6 * SUBSTRING(p.cid12, 8, 1)
           +  5 * SUBSTRING(p.cid12, 9, 1) +  4 * SUBSTRING(p.cid12, 10, 1)
           +  3 * SUBSTRING(p.cid12, 11, 1) + 2 * SUBSTRING(p.cid12, 12, 1)) % 11) % 10),
       CONCAT(ELT(1 + (p.seq + 3) % 6, 'สมพงษ์', 'บุญเลิศ', 'ทองใบ', 'สมหมาย', 'จำรัส', 'ประยูร'),
              ' ', p.lname),
       CONCAT(ELT(1 + (p.seq + 5) % 6, 'บัวคำ', 'สุนีย์', 'ทองสุข', 'คำปัน', 'แสงเดือน', 'จันทร์ดี'),
              ' ', p.lname),
       CONCAT(1 + p.seq % 250, IF(p.seq % 3 = 0, CONCAT('/', 1 + p.seq % 7), '')),
       '',
       1 + p.seq % 12,
       ELT(1 + p.seq % 8, '01', '02', '03', '04', '05', '01', '02', '03'),
       IF(p.seq % 8 < 5, '01', '02'),
       '50',
       IF(p.seq > 118000, 'Y', 'N')
FROM (SELECT seq,
             LPAD(seq, 7, '0') AS hn,
             IF(seq % 2 = 0, '1', '2') AS sex,
             IF(seq % 10 = 0, seq % 15, 15 + (seq * 17) % 75) AS age,
             ELT(1 + (seq DIV 18) % 21, 'ใจดี', 'ศรีสุข', 'แสงทอง', 'บุญมา', 'สุขสวัสดิ์', 'วงศ์ใหญ่',
                 'คำแก้ว', 'อินทร์แก้ว', 'ทองดี', 'จันทร์หอม', 'ปัญญาดี', 'เรืองศรี', 'กันทะวงศ์',
                 'ยาวิชัย', 'ปินตา', 'สุวรรณรัตน์', 'ชัยมงคล', 'ธรรมวงศ์', 'ศรีวิชัย', 'แก้วมูล',
                 'อุ่นเรือน') AS lname,
             CONCAT(IF(seq % 3 = 0, '3', '1'),
                    LPAD((seq * 2654435761 + 97531) % 100000000000, 11, '0')) AS cid12
      FROM seq_1_to_@PATIENTS@) p;

INSERT INTO ptcardno (hn, cardtype, cardno)
SELECT hn, '01', cid FROM patient;

-- Admissions: k 1..200000 discharged (AN "64"/"65"/"66" + 7 digits, spread over three
-- years), k 200001..202000 admitted now (AN "67" + 7 digits, ward 1 + k % 40).
CREATE TEMPORARY TABLE scale_adm (
    k        INT NOT NULL PRIMARY KEY,
    an       VARCHAR(15) NOT NULL,
    hn       VARCHAR(15) NOT NULL,
    ward     VARCHAR(10) NOT NULL,
    regdate  DATE NOT NULL,
    regtime  TIME NOT NULL,
    dchdate  DATE NULL
) ENGINE=InnoDB;

INSERT INTO scale_adm (k, an, hn, ward, regdate, regtime, dchdate)
SELECT seq,
       CONCAT(64 + (seq - 1) DIV 70000, LPAD(seq, 7, '0')),
       LPAD(1 + (seq * 7919) % 118000, 7, '0'),
       @CODE{1 + seq % @WARDS@}@,
       DATE '2021-05-01' + INTERVAL (seq * 1095) DIV 200000 DAY,
       SEC_TO_TIME(21600 + (seq * 7919) % 54000),
       DATE '2021-05-01' + INTERVAL (seq * 1095) DIV 200000 + 1 + seq % 9 DAY
FROM seq_1_to_200000;

INSERT INTO scale_adm (k, an, hn, ward, regdate, regtime, dchdate)
SELECT 200000 + seq,
       CONCAT('67', LPAD(200000 + seq, 7, '0')),
       LPAD(118000 + seq, 7, '0'),
       @CODE{1 + seq % @WARDS@}@,
       DATE '2024-06-10' - INTERVAL (seq * 7) % 45 DAY,
       SEC_TO_TIME((seq * 7919) % 86400),
       NULL
FROM seq_1_to_@ADMITTED@;

INSERT INTO ipt (an, hn, regdate, regtime, spclty, ward, pttype, admdoctor, incharge_doctor,
                 dchstts, dchtype, dchdate, dchtime)
SELECT an, hn, regdate, regtime,
       ELT(1 + k % 8, '01', '02', '03', '04', '05', '06', '07', '08'),
       ward,
       ELT(1 + k % 8, '38', '38', '11', '34', '38', '10', '50', '38'),
       ELT(1 + k % 8, '0001', '0002', '0003', '0004', '0005', '0006', '0007', '0008'),
       ELT(1 + (k + 3) % 8, '0001', '0002', '0003', '0004', '0005', '0006', '0007', '0008'),
       IF(dchdate IS NULL, NULL, '02'),
       IF(dchdate IS NULL, NULL, '01'),
       dchdate,
       IF(dchdate IS NULL, NULL, SEC_TO_TIME(36000 + (k * 13) % 21600))
FROM scale_adm;

INSERT INTO iptadm (an, bedno, bedtype, roomno, indate, intime)
SELECT an,
       LPAD(1 + (k DIV @WARDS@) % 60, 2, '0'),
       IF(k % 7 = 0, '2', IF(k % 53 = 0, '3', '1')),
       CONCAT(ward, IF(k % 7 = 0, '02', IF(k % 53 = 0, '03', '01'))),
       regdate, regtime
FROM scale_adm;

INSERT INTO iptdiag (an, icd10, diagtype, doctor)
SELECT an,
       ELT(1 + k % 12, 'J189', 'E119', 'I10', 'N185', 'A099', 'K359', 'O800', 'D259', 'J069',
           'S7200', 'H251', 'K802'),
       '1',
       ELT(1 + k % 8, '0001', '0002', '0003', '0004', '0005', '0006', '0007', '0008')
FROM scale_adm;

INSERT INTO an_stat (an, hn, ward, pttype, regdate, dchdate, admdate, age_y, age_m, age_d,
                     income, paid_money, rcpt_money)
SELECT a.an, a.hn, a.ward, ELT(1 + a.k % 8, '38', '38', '11', '34', '38', '10', '50', '38'),
       a.regdate, a.dchdate,
       DATEDIFF(COALESCE(a.dchdate, DATE '2024-06-10'), a.regdate),
       TIMESTAMPDIFF(YEAR, p.birthday, a.regdate),
       TIMESTAMPDIFF(MONTH, p.birthday, a.regdate) % 12,
       DATEDIFF(a.regdate, p.birthday + INTERVAL TIMESTAMPDIFF(MONTH, p.birthday, a.regdate) MONTH),
       1200 + DATEDIFF(COALESCE(a.dchdate, DATE '2024-06-10'), a.regdate) * 850 + (a.k * 137) % 900,
       IF(a.k % 8 = 5, 1200 + DATEDIFF(COALESCE(a.dchdate, DATE '2024-06-10'), a.regdate) * 850
                       + (a.k * 137) % 900, 0),
       IF(a.k % 8 = 5 AND a.dchdate IS NOT NULL,
          1200 + DATEDIFF(a.dchdate, a.regdate) * 850 + (a.k * 137) % 900, 0)
FROM scale_adm a
JOIN patient p ON p.hn = a.hn;

-- Diet orders: every admitted patient, every weekday and meal; each discharged
-- admission, its three meals of one weekday. A patient keeps a usual diet (spread over
-- twenty items, half of them the kitchen's fixed codes), with soft-diet days, fasting
-- (NPO) breakfasts and a few orders without a diet item.
INSERT INTO ipt_food_menu (an, meal, date_id, nutrition_items_id)
SELECT a.an, CAST(m.seq AS CHAR), CAST(d.seq AS CHAR),
       CASE WHEN (a.k + d.seq * 3 + m.seq) % 97 = 0 THEN NULL
            WHEN m.seq = 1 AND (a.k + d.seq) % 13 = 0 THEN '29'
            WHEN (a.k + d.seq) % 9 = 0 THEN '2'
            ELSE ELT(1 + ((a.k * 2654435761) DIV 4096) % 20,
                     '1', '1', '1', '1', '1', '2', '2', '2', '20', '20', '28', '29', '3', '4',
                     '5', '6', '21', '22', '23', '30') END
FROM scale_adm a
JOIN seq_1_to_7 d
JOIN seq_1_to_3 m
WHERE a.dchdate IS NULL
ORDER BY a.an, m.seq, d.seq;

INSERT INTO ipt_food_menu (an, meal, date_id, nutrition_items_id)
SELECT a.an, CAST(m.seq AS CHAR), CAST(1 + a.k % 7 AS CHAR),
       CASE WHEN m.seq = 1 AND a.k % 13 = 0 THEN '29'
            ELSE ELT(1 + ((a.k * 2654435761) DIV 4096) % 20,
                     '1', '1', '1', '1', '1', '2', '2', '2', '20', '20', '28', '29', '3', '4',
                     '5', '6', '21', '22', '23', '30') END
FROM scale_adm a
JOIN seq_1_to_3 m
WHERE a.dchdate IS NOT NULL
ORDER BY a.an, m.seq;

INSERT INTO serial (name, serial_no) VALUES ('an', @LAST_AN@), ('hn', @PATIENTS@);

DROP TEMPORARY TABLE scale_adm;
ANALYZE TABLE ipt, iptadm, iptdiag, an_stat, patient, ipt_food_menu, ptcardno;
SQL
