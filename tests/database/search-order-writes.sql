-- Writes after the search order's upgrade: the triggers keep the upper-case copies of changed and new names.
UPDATE product SET name = 'renamed Product' WHERE name = 'A third';
INSERT INTO customer (customer_id, name) VALUES (900, 'neuer kunde');
COMMIT;
